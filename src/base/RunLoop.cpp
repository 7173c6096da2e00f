#include "base/RunLoop.h"

#include <exception>
#include <stdexcept>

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

RunLoop::RunLoop(Clock& clock) : clock_(clock), loopThread_(std::this_thread::get_id()) {}

RunLoop::~RunLoop() = default;

void RunLoop::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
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
    {
        std::lock_guard lock(mutex_);
        pushTimerLocked(deadline, state);
    }
    wake_.notify_one();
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
        if (performNext()) {
            continue;
        }
        std::unique_lock lock(mutex_);
        if (stopRequested_ || !tasks_.empty()) {
            continue;
        }
        dropCancelledLocked();
        if (timers_.empty() || !clock_.isReal()) {
            wake_.wait(lock);
        } else {
            // Translate the loop clock's deadline into the steady clock the wait uses.
            const Duration untilDue = timers_.top().deadline - clock_.now();
            wake_.wait_for(lock, untilDue);
        }
    }
}

void RunLoop::stop() {
    {
        std::lock_guard lock(mutex_);
        stopRequested_ = true;
    }
    wake_.notify_all();
}

}  // namespace orvex
