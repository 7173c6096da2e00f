#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <queue>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "base/DescriptorWatch.h"
#include "base/Executor.h"

namespace orvex {

// A handle on a timer of a RunLoop. Copies share the timer; dropping every handle does not cancel
// it (owners cancel their timers when they stop, as the engine does in stop()).
class TimerHandle {
  public:
    TimerHandle() = default;

    // Stops the timer; a callback already running finishes. Safe from any thread, idempotent.
    void cancel();
    // True until the timer is cancelled or, for a one-shot timer, has fired.
    bool isActive() const;

  private:
    friend class RunLoop;
    struct State {
        Task task;
        Duration interval{};  // zero for one-shot timers
        std::atomic<bool> cancelled{false};
        std::atomic<bool> finished{false};
    };
    explicit TimerHandle(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

// The main queue of a process. One thread runs it (the host's main thread, or a test through
// LoopDriver); every other thread may post, schedule timers, cancel them, watch descriptors and
// call sync().
//
// Order: queued tasks run first-in first-out; a timer fires once its deadline on the loop's
// clock has passed and no queued task is waiting; timers fire in deadline order, ties in the
// order they were scheduled. A repeating timer keeps its phase: each deadline is the previous one
// plus the interval, skipping deadlines that a busy real loop has already missed.
//
// Descriptors (sockets, inotify, signalfd...) are waited on in the same epoll wait as the queue
// and the timers, so a source that is single-threaded by nature needs no thread of its own. Their
// callbacks run only from run() and pollDescriptors(), never from performNext(): a test on the
// manual clock sees exactly the tasks and timers it drives, and takes in descriptor events only
// where it asks for them.
class RunLoop final : public Executor {
  public:
    explicit RunLoop(Clock& clock = SystemClock::instance());
    ~RunLoop() override;
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    Clock& clock() const { return clock_; }

    void post(Task task) override;
    bool isCurrent() const override;

    void async(Task task) { post(std::move(task)); }
    // Runs the task once, `delay` after now. A negative delay counts as zero.
    TimerHandle asyncAfter(Duration delay, Task task);
    // Runs the task every `interval` (which must be positive), the first time after `firstDelay`
    // (one interval when not given).
    TimerHandle scheduleRepeating(Duration interval, Task task,
                                  std::optional<Duration> firstDelay = std::nullopt);

    // Calls `callback` on the loop with the events found whenever `fd` is ready for `events`
    // (level-triggered: until the ready condition is consumed). The caller keeps the descriptor
    // open until it has cancelled the watch. Throws std::system_error when the kernel refuses
    // the descriptor.
    WatchHandle watch(int fd, FdEvents events, WatchCallback callback);
    // Waits at most `wait` of real time for watched descriptors, runs the callbacks of those
    // ready, and says how many ran. For run() and for tests that feed the loop real descriptors
    // while driving it on the manual clock.
    size_t pollDescriptors(Duration wait = Duration::zero());

    // Runs tasks, timers and descriptor callbacks on the calling thread until stop(). With a manual
    // clock only queued tasks and timers already due run; time is moved by LoopDriver.
    void run();
    // Makes run() return after the task in progress. Safe from any thread and from a task.
    void stop();

    // Runs one unit of ready work on the calling thread (the oldest queued task, else the
    // earliest due timer) and says whether there was any. For LoopDriver and run().
    bool performNext();
    // The deadline of the earliest live timer, if any.
    std::optional<MonotonicTime> nextDeadline() const;
    // Number of timers neither cancelled nor finished.
    size_t activeTimerCount() const;

  private:
    struct TimerEntry {
        MonotonicTime deadline;
        uint64_t sequence;
        std::shared_ptr<TimerHandle::State> state;
    };
    struct LaterFirst {
        bool operator()(const TimerEntry& a, const TimerEntry& b) const {
            return a.deadline != b.deadline ? a.deadline > b.deadline : a.sequence > b.sequence;
        }
    };

    TimerHandle schedule(MonotonicTime deadline, Duration interval, Task task);
    void pushTimerLocked(MonotonicTime deadline, std::shared_ptr<TimerHandle::State> state);
    void dropCancelledLocked() const;
    void runGuarded(const Task& task);
    size_t dispatch(std::optional<Duration> wait);
    // How long run() may wait for descriptors before ready work is due; none means until woken.
    std::optional<Duration> idleWait(bool ranWork);
    void wakeIfWaiting(std::unique_lock<std::mutex>& lock);

    Clock& clock_;
    mutable std::mutex mutex_;
    std::shared_ptr<DescriptorSet> descriptors_;
    // Set while run() waits in epoll, so that work handed over from another thread writes the
    // wake-up descriptor only when the loop actually sleeps.
    bool waiting_ = false;
    std::deque<Task> tasks_;
    mutable std::priority_queue<TimerEntry, std::vector<TimerEntry>, LaterFirst> timers_;
    uint64_t nextSequence_ = 0;
    bool stopRequested_ = false;
    std::atomic<std::thread::id> loopThread_{};
};

}  // namespace orvex
