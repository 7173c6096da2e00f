#include "base/RunLoop.h"

#include <exception>
#include <stdexcept>

#include "base/DescriptorSet.h"
#include "base/SystemLog.h"

namespace orvex {

void TimerHandle::cancel() {
    if (state_) {
        state_->cancelled = true;
    }
}

bool TimerHandle::isActive() const {
    return state_ && !state_->cancelled && !state_->finished;
}

namespace {
// How many queued tasks and timers run() takes between two looks at the descriptors, so that a
// loop kept busy by posted work still reads its sockets.
constexpr size_t kUnitsPerTurn = 64;
}  // namespace

RunLoop::RunLoop(Clock& clock)
    : clock_(clock),
      descriptors_(DescriptorSet::create()),
      loopThread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() = default;

void RunLoop::post(Task task) {
    std::unique_lock lock(mutex_);
    tasks_.push_back(std::move(task));
    wakeIfWaiting(lock);
}

void RunLoop::wakeIfWaiting(std::unique_lock<std::mutex>& lock) {
    // One write wakes the wait; whoever hands over more before the loop is up finds it awake.
    const bool waiting = waiting_;
    waiting_ = false;
    lock.unlock();
    if (waiting) {
        descriptors_->wake();
    }
}

bool RunLoop::isCurrent() const {
    return loopThread_.load() == std::this_thread::get_id();
}

TimerHandle RunLoop::asyncAfter(Duration delay, Task task) {
    if (delay < Duration::zero()) {
        delay = Duration::zero();
    }
    return schedule(clock_.now() + delay, Duration::zero(), std::move(task));
}

TimerHandle RunLoop::scheduleRepeating(Duration interval, Task task,
                                       std::optional<Duration> firstDelay) {
    if (interval <= Duration::zero()) {
        throw std::invalid_argument("a repeating timer needs a positive interval");
    }
    Duration first = firstDelay.value_or(interval);
    if (first < Duration::zero()) {
        first = Duration::zero();
    }
    return schedule(clock_.now() + first, interval, std::move(task));
}

TimerHandle RunLoop::schedule(MonotonicTime deadline, Duration interval, Task task) {
    auto state = std::make_shared<TimerHandle::State>();
    state->task = std::move(task);
    state->interval = interval;
    std::unique_lock lock(mutex_);
    pushTimerLocked(deadline, state);
    // An earlier deadline shortens the wait in progress.
    wakeIfWaiting(lock);
    return TimerHandle(std::move(state));
}

void RunLoop::pushTimerLocked(MonotonicTime deadline, std::shared_ptr<TimerHandle::State> state) {
    timers_.push(TimerEntry{deadline, nextSequence_++, std::move(state)});
}

void RunLoop::dropCancelledLocked() const {
    while (!timers_.empty() && timers_.top().state->cancelled) {
        timers_.pop();
    }
}

void RunLoop::runGuarded(const Task& task) {
    // An exception must not unwind through the loop and take the whole process down with it;
    // the failing task is reported and the loop goes on.
    try {
        task();
    } catch (const std::exception& error) {
        SystemLog::write("RunLoop", std::string("A task failed: ") + error.what());
    } catch (...) {
        SystemLog::write("RunLoop", "A task failed with an unknown exception");
    }
}

bool RunLoop::performNext() {
    loopThread_ = std::this_thread::get_id();
    Task task;
    std::shared_ptr<TimerHandle::State> timer;
    {
        std::lock_guard lock(mutex_);
        if (!tasks_.empty()) {
            task = std::move(tasks_.front());
            tasks_.pop_front();
        } else {
            dropCancelledLocked();
            if (timers_.empty()) {
                return false;
            }
            const MonotonicTime now = clock_.now();
            if (timers_.top().deadline > now) {
                return false;
            }
            TimerEntry entry = timers_.top();
            timers_.pop();
            timer = entry.state;
            if (timer->interval > Duration::zero()) {
                MonotonicTime next = entry.deadline + timer->interval;
                if (next <= now) {
                    // A real loop that fell behind skips the missed firings instead of bursting.
                    const auto missed = (now - next) / timer->interval + 1;
                    next += missed * timer->interval;
                }
                pushTimerLocked(next, timer);
            }
        }
    }
    if (task) {
        runGuarded(task);
        return true;
    }
    if (timer->interval == Duration::zero()) {
        timer->finished = true;
        // Release what the closure captured as soon as it has run.
        Task oneShot = std::move(timer->task);
        timer->task = nullptr;
        runGuarded(oneShot);
    } else {
        runGuarded(timer->task);
    }
    return true;
}

std::optional<MonotonicTime> RunLoop::nextDeadline() const {
    std::lock_guard lock(mutex_);
    dropCancelledLocked();
    if (timers_.empty()) {
        return std::nullopt;
    }
    return timers_.top().deadline;
}

size_t RunLoop::activeTimerCount() const {
    std::lock_guard lock(mutex_);
    // The heap holds each live timer once (a repeating timer is re-pushed when it fires), plus
    // cancelled entries not yet dropped.
    auto copy = timers_;
    size_t count = 0;
    while (!copy.empty()) {
        count += copy.top().state->cancelled ? 0 : 1;
        copy.pop();
    }
    return count;
}

WatchHandle RunLoop::watch(int fd, FdEvents events, WatchCallback callback) {
    return descriptors_->watch(fd, events, std::move(callback));
}

size_t RunLoop::pollDescriptors(Duration wait) {
    return dispatch(wait);
}

size_t RunLoop::dispatch(std::optional<Duration> wait) {
    std::optional<std::chrono::milliseconds> timeout;
    if (wait) {
        // Rounded up, so that run() never wakes before the timer it waits for is due.
        timeout = std::chrono::ceil<std::chrono::milliseconds>(std::max(*wait, Duration::zero()));
    }
    const auto ready = descriptors_->wait(timeout);
    {
        std::lock_guard lock(mutex_);
        waiting_ = false;
    }
    size_t ran = 0;
    for (const auto& entry : ready) {
        const auto& watch = entry.first;
        // An earlier callback of this turn may have cancelled this watch.
        if (!watch->cancelled) {
            runGuarded([&] { watch->callback(entry.second); });
            ++ran;
        }
    }
    return ran;
}

std::optional<Duration> RunLoop::idleWait(bool ranWork) {
    std::lock_guard lock(mutex_);
    if (ranWork || stopRequested_ || !tasks_.empty()) {
        return Duration::zero();
    }
    dropCancelledLocked();
    waiting_ = true;
    if (timers_.empty() || !clock_.isReal()) {
        return std::nullopt;
    }
    // The loop clock's deadline, as the real time the wait lasts.
    return timers_.top().deadline - clock_.now();
}

void RunLoop::run() {
    loopThread_ = std::this_thread::get_id();
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopRequested_) {
                stopRequested_ = false;
                return;
            }
        }
        size_t ran = 0;
        while (ran < kUnitsPerTurn && performNext()) {
            ++ran;
        }
        dispatch(idleWait(ran > 0));
    }
}

void RunLoop::stop() {
    std::unique_lock lock(mutex_);
    stopRequested_ = true;
    wakeIfWaiting(lock);
}

}  // namespace orvex
