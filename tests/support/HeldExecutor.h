#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/Executor.h"

namespace orvex::testing {

// An executor whose tasks wait until the test runs them, standing for a worker that is busy for
// as long as the test chooses. Tasks may be posted from any thread; the test runs them on its
// own.
class HeldExecutor final : public Executor {
  public:
    void post(Task task) override {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
        posted_.notify_all();
    }
    bool isCurrent() const override { return false; }

    // Waits until at least `count` tasks are held, for a task another thread posts.
    void waitUntilHolding(std::size_t count = 1) {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [&] { return tasks_.size() >= count; });
    }
    std::size_t holding() {
        std::lock_guard lock(mutex_);
        return tasks_.size();
    }
    // Runs the tasks held, and those they post, until none is left.
    void runAll() {
        for (;;) {
            Task task;
            {
                std::lock_guard lock(mutex_);
                if (tasks_.empty()) {
                    return;
                }
                task = std::move(tasks_.front());
                tasks_.pop_front();
            }
            task();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable posted_;
    std::deque<Task> tasks_;
};

}  // namespace orvex::testing
