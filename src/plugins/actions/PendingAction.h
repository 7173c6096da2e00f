#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "plugins/ActionContext.h"

namespace orvex {

// The completion of an action that ends later, held until the first of its ways to end (a timer,
// the desktop's answer, a stop of the run) calls finish(). Timers hold it strongly and stop
// handlers weakly, as the pause does, so that nothing it reaches refers back to the timer.
// Safe from any thread.
class PendingAction {
  public:
    static std::shared_ptr<PendingAction> create(ActionCompletion completion) {
        return std::make_shared<PendingAction>(std::move(completion));
    }
    explicit PendingAction(ActionCompletion completion) : completion_(std::move(completion)) {}

    // Completes the action the first time; returns false, doing nothing, every later time.
    bool finish(PluginResult result) {
        ActionCompletion completion;
        {
            std::lock_guard lock(mutex_);
            completion = std::exchange(completion_, nullptr);
        }
        if (!completion) {
            return false;
        }
        completion(std::move(result));
        return true;
    }

    bool isFinished() const {
        std::lock_guard lock(mutex_);
        return !completion_;
    }

  private:
    mutable std::mutex mutex_;
    ActionCompletion completion_;
};

}  // namespace orvex
