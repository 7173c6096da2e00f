#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/DataStore.h"
#include "platform/Platform.h"
#include "plugins/PluginResult.h"
#include "plugins/StopSignal.h"

namespace orvex {

class RunLoop;

// Receives the result of one action. The runner calls it exactly once per start.
using ActionCompletion = std::function<void(PluginResult)>;

// What an action may use while it runs, besides its parameters. A copy is cheap; every member
// stays valid for as long as the action holds the context, also after its run has ended.
struct ActionContext {
    // The output of the step before (empty for the first step and for single actions).
    std::string previousResult{};
    // The desktop's services; a service may be absent where the desktop has none.
    std::shared_ptr<const Platform> platform{};
    // The main loop: its timers and clock are the ones every wait of an action uses, and actions
    // that wait call their completion there.
    RunLoop* loop = nullptr;
    // Says when the run was told to stop; never null once the runner has started the action.
    std::shared_ptr<StopSignal> stop{};
    // The document the run reads: the run's own copy, so later edits never reach a running step.
    std::shared_ptr<const DataStore> document{};
};

}  // namespace orvex
