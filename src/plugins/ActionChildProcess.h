#pragma once

#include <functional>
#include <string>

#include "base/ChildProcessRun.h"
#include "plugins/ActionContext.h"

namespace orvex {

// Runs a program for an action on the action's loop: its end is turned into the step's result
// by `interpret`, and a stop of the run ends its process group. A program that cannot start
// fails the step with `what` ("The interpreter \"/bin/zsh\"") and the system's reason.
void runChildForAction(const ActionContext& context, ChildProcessRun::Options options,
                       std::function<PluginResult(const ChildProcessOutcome&)> interpret,
                       const std::string& what, ActionCompletion completion);

}  // namespace orvex
