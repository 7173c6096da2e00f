#pragma once

#include <functional>
#include <future>
#include <memory>
#include <type_traits>
#include <utility>

namespace orvex {

using Task = std::function<void()>;

// Anything that runs tasks: the main loop, a serial queue, the concurrent pool. Components take
// the executor they run on as a parameter, so a test can hand them the main loop and keep the
// whole run on one deterministic thread.
class Executor {
  public:
    virtual ~Executor() = default;
    // Queues the task; it runs later, never inside this call. Safe from any thread.
    virtual void post(Task task) = 0;
    // True when the calling thread is one that runs this executor's tasks.
    virtual bool isCurrent() const = 0;

    // Runs `work` on this executor and returns its result (or rethrows its exception). Called
    // from one of the executor's own threads it runs inline, so it cannot deadlock on itself.
    // When the executor is destroyed before running the work, the caller gets
    // std::future_error (broken promise) instead of waiting forever.
    template <typename Work>
    auto sync(Work&& work) -> std::invoke_result_t<Work> {
        using Result = std::invoke_result_t<Work>;
        if (isCurrent()) {
            return std::forward<Work>(work)();
        }
        auto task = std::make_shared<std::packaged_task<Result()>>(std::forward<Work>(work));
        auto future = task->get_future();
        post([task] { (*task)(); });
        return future.get();
    }
};

}  // namespace orvex
