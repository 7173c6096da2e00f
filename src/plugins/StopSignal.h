#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvex {

class RunLoop;

// Tells the action a run is performing that the run was told to stop, so that an action that
// waits (a pause, a child process, a request) can give up at once instead of running out its
// time. The runner of the action owns it and drops the action's handlers when the action
// completes, so that a handler never outlives the step that installed it.
//
// Threads: any thread may request the stop and read it; handlers are installed by the action
// from any thread and always run on the main loop.
class StopSignal : public std::enable_shared_from_this<StopSignal> {
  public:
    static std::shared_ptr<StopSignal> create(RunLoop& loop);

    StopSignal(const StopSignal&) = delete;
    StopSignal& operator=(const StopSignal&) = delete;

    bool stopRequested() const { return stopRequested_.load(); }

    // Calls `handler` once on the main loop after the stop is requested; queued at once when it
    // already was. A handler still waiting when the action completes is dropped uncalled.
    void onStop(std::function<void()> handler);

    // For the action's runner: requests the stop (idempotent), and drops the handlers of the
    // action that has completed.
    void requestStop();
    void dropHandlers();

  private:
    explicit StopSignal(RunLoop& loop) : loop_(loop) {}
    void deliverSoon();

    RunLoop& loop_;
    std::atomic<bool> stopRequested_{false};
    std::mutex mutex_;
    std::vector<std::function<void()>> handlers_;
};

}  // namespace orvex
