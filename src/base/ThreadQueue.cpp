/*
 * Workers sleep until a task is queued or shutdown begins, then take tasks from the front of the
 * deque. One mutex guards the deque, the running count and the shutdown flag, but tasks run
 * outside it, so a task may itself post.
 */
#include "base/ThreadQueue.h"

#include <algorithm>
#include <exception>

#include "base/SystemLog.h"

namespace orvex {

namespace {
// The queue whose worker is the calling thread, for isCurrent().
thread_local const ThreadQueue* currentQueue = nullptr;
}  // namespace

ThreadQueue::ThreadQueue(std::string label, unsigned threadCount) : label_(std::move(label)) {
    threadCount = std::max(threadCount, 1u);
    workers_.reserve(threadCount);
    for (unsigned i = 0; i < threadCount; ++i) {
        workers_.emplace_back([this] { work(); });
    }
}

ThreadQueue::~ThreadQueue() {
    {
        std::lock_guard lock(mutex_);
        shuttingDown_ = true;
    }
    // The flag was set under the mutex, so no worker can miss this wake-up between testing the
    // condition and falling asleep.
    available_.notify_all();
    for (auto& worker : workers_) {
        worker.join();
    }
}

void ThreadQueue::post(Task task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    available_.notify_one();
}

bool ThreadQueue::isCurrent() const {
    return currentQueue == this;
}

void ThreadQueue::work() {
    currentQueue = this;
    while (true) {
        Task task;
        {
            std::unique_lock lock(mutex_);
            available_.wait(lock, [this] { return shuttingDown_ || !tasks_.empty(); });
            // An empty queue here means shutdown; while tasks remain, workers keep draining them.
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
            // Counted under the same lock that removes the task, so waitUntilIdle cannot find it
            // neither queued nor running.
            ++running_;
        }
        // An exception leaving a thread's function would end the process.
        try {
            task();
        } catch (const std::exception& error) {
            SystemLog::write(label_, std::string("A task failed: ") + error.what());
        } catch (...) {
            SystemLog::write(label_, "A task failed with an unknown exception");
        }
        // The task's captures go before it counts as done.
        task = nullptr;
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        idle_.notify_all();
    }
}

// Called from one of the queue's own tasks, this can only time out, since that task counts as
// running.
bool ThreadQueue::waitUntilIdle(std::chrono::steady_clock::duration bound) {
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, bound, [this] { return tasks_.empty() && running_ == 0; });
}

ConcurrentPool& ConcurrentPool::shared() {
    static ConcurrentPool pool("orvex.global.user-initiated",
                               std::max(4u, std::thread::hardware_concurrency()));
    return pool;
}

}  // namespace orvex
