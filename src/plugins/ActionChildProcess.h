#pragma once

#include <functional>

#include "base/ChildProcessRun.h"
#include "plugins/ActionContext.h"

namespace orvex {

// Runs a program for an action on the action's loop: its end is turned into the step's result
// by `interpret`, and a stop of the run ends its process group. Throws std::system_error when
// the program cannot start (the completion is then not called).
void runChildForAction(const ActionContext& context, ChildProcessRun::Options options,
                       std::function<PluginResult(const ChildProcessOutcome&)> interpret,
                       ActionCompletion completion);

}  // namespace orvex
