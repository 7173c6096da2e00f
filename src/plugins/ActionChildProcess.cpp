#include "plugins/ActionChildProcess.h"

namespace orvex {

void runChildForAction(const ActionContext& context, ChildProcessRun::Options options,
                       std::function<PluginResult(const ChildProcessOutcome&)> interpret,
                       ActionCompletion completion) {
    auto run = ChildProcessRun::start(
        *context.loop, std::move(options),
        [interpret = std::move(interpret), completion = std::move(completion)](
            ChildProcessOutcome outcome) { completion(interpret(outcome)); });
    context.stop->onStop([weak = std::weak_ptr<ChildProcessRun>(run)] {
        if (auto run = weak.lock()) {
            run->cancel();
        }
    });
}

}  // namespace orvex
