/*
 * Runs a child process for an action, passes its outcome through `interpret` to the completion,
 * and lets the stop signal cancel it.
 */
#include "plugins/ActionChildProcess.h"

#include <system_error>

namespace orvex {

void runChildForAction(const ActionContext& context, ChildProcessRun::Options options,
                       std::function<PluginResult(const ChildProcessOutcome&)> interpret,
                       const std::string& what, ActionCompletion completion) {
    std::shared_ptr<ChildProcessRun> run;
    try {
        run = ChildProcessRun::start(
            *context.loop, std::move(options),
            [interpret = std::move(interpret), completion](ChildProcessOutcome outcome) {
                completion(interpret(outcome));
            });
    } catch (const std::system_error& error) {
        completion(PluginResult::failure(what + " could not start: " + error.code().message()));
        return;
    }
    // A weak pointer keeps the stop signal from holding the run alive.
    context.stop->onStop([weak = std::weak_ptr<ChildProcessRun>(run)] {
        if (auto run = weak.lock()) {
            run->cancel();
        }
    });
}

}  // namespace orvex
