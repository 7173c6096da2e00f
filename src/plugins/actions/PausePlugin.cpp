#include "plugins/actions/PausePlugin.h"

#include <cmath>
#include <string>
#include <utility>

#include "base/RunLoop.h"

namespace orvex {

int64_t PausePlugin::resolvedActionType(const Parameters& params) {
    auto found = params.find(std::string(actionTypeParameter));
    if (found == params.end()) {
        return static_cast<int64_t>(PauseKind::fixedDelay);
    }
    return found->second.intValue().value_or(static_cast<int64_t>(PauseKind::fixedDelay));
}

void PausePlugin::start(const Parameters& params, const ActionContext& context,
                        ActionCompletion completion) {
    const int64_t kind = resolvedActionType(params);
    if (kind != static_cast<int64_t>(PauseKind::fixedDelay)) {
        completion(
            PluginResult::failure("This kind of pause is not supported: " + std::to_string(kind)));
        return;
    }
    double delay = 0;
    if (auto found = params.find(std::string(secondsParameter)); found != params.end()) {
        delay = found->second.doubleValue().value_or(0);
    }
    if (!std::isfinite(delay) || delay < 0) {
        completion(PluginResult::failure("The pause needs a duration of zero seconds or more"));
        return;
    }
    if (delay == 0 || context.stop->stopRequested()) {
        completion(PluginResult::done());
        return;
    }

    // The timer and the stop both end the wait, each on the main loop; the first one completes
    // the pause. Only the timer holds the wait: the stop handler, which the runner drops once the
    // pause has completed, holds it weakly, so nothing the completion reaches refers back to the
    // timer and a loop that goes away with the timer pending frees it all.
    struct Wait {
        ActionCompletion completion;
        void finish() {
            if (completion) {
                std::exchange(completion, nullptr)(PluginResult::done());
            }
        }
    };
    auto wait = std::make_shared<Wait>(Wait{std::move(completion)});
    TimerHandle timer =
        context.loop->asyncAfter(durationFromSeconds(delay), [wait] { wait->finish(); });
    context.stop->onStop([timer, weak = std::weak_ptr<Wait>(wait)]() mutable {
        timer.cancel();
        if (auto wait = weak.lock()) {
            wait->finish();
        }
    });
}

}  // namespace orvex
