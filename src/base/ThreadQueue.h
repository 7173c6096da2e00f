#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Executor.h"

namespace orvex {

// Worker threads that take tasks from one first-in first-out queue. With one thread it is a
// serial queue; with several, a concurrent pool. Tasks may be posted from any thread. The
// destructor runs what is already queued, then joins the workers.
class ThreadQueue : public Executor {
  public:
    ThreadQueue(std::string label, unsigned threadCount);
    ~ThreadQueue() override;
    ThreadQueue(const ThreadQueue&) = delete;
    ThreadQueue& operator=(const ThreadQueue&) = delete;

    void post(Task task) override;
    bool isCurrent() const override;

    const std::string& label() const { return label_; }
    unsigned threadCount() const { return static_cast<unsigned>(workers_.size()); }

    // Waits, at most `bound`, until no task is queued or running; false when some still are. For
    // a process winding down: what the tasks post elsewhere must be in before that goes.
    bool waitUntilIdle(std::chrono::steady_clock::duration bound);

  private:
    void work();

    std::string label_;
    std::mutex mutex_;
    std::condition_variable available_;
    std::deque<Task> tasks_;
    size_t running_ = 0;
    std::condition_variable idle_;
    bool shuttingDown_ = false;
    std::vector<std::thread> workers_;
};

// A labelled serial queue ("com.orvex.channelmanager"): one task at a time, in order.
class SerialQueue final : public ThreadQueue {
  public:
    explicit SerialQueue(std::string label) : ThreadQueue(std::move(label), 1) {}
};

// The shared concurrent pool that stands for the system's global user-initiated queue.
class ConcurrentPool final : public ThreadQueue {
  public:
    ConcurrentPool(std::string label, unsigned threadCount)
        : ThreadQueue(std::move(label), threadCount) {}

    // The process-wide pool, created on first use with one thread per core and at least four, so
    // that a few runs blocked on alerts or child processes do not starve the others.
    static ConcurrentPool& shared();
};

}  // namespace orvex
