/*
 * Waits out a fixed delay and answers with a failure for each other kind of pause. Both fixedDelay
 * and execute take the kind from resolvedActionType, so they agree on which pauses count as fixed.
 * A caller either gets the length from fixedDelay and waits by its own means, or calls execute,
 * which hands the wait to the sleeper on the calling thread.
 */
#include "plugins/PausePlugin.h"

#include <cmath>
#include <string>
#include <thread>

namespace orvex {

PausePlugin::PausePlugin(Sleeper sleeper) : sleeper_(std::move(sleeper)) {
    // Calling an empty std::function throws, so a real sleep takes its place.
    if (!sleeper_) {
        sleeper_ = [](Duration duration) { std::this_thread::sleep_for(duration); };
    }
}

int64_t PausePlugin::resolvedActionType(const Parameters& params) {
    auto found = params.find(std::string(actionTypeParameter));
    if (found == params.end()) {
        return static_cast<int64_t>(PauseKind::fixedDelay);
    }
    return found->second.intValue().value_or(static_cast<int64_t>(PauseKind::fixedDelay));
}

std::optional<Duration> PausePlugin::fixedDelay(const Parameters& params) {
    if (resolvedActionType(params) != static_cast<int64_t>(PauseKind::fixedDelay)) {
        return std::nullopt;
    }
    const auto found = params.find(std::string(secondsParameter));
    const double seconds = found != params.end() ? found->second.doubleValue().value_or(0) : 0;
    // NaN <= 0 is false, so isfinite has to catch NaN before the conversion to a Duration.
    if (!std::isfinite(seconds) || seconds <= 0) {
        return std::nullopt;
    }
    return durationFromSeconds(seconds);
}

PluginResult PausePlugin::execute(const Parameters& params) {
    int64_t kind = resolvedActionType(params);
    if (kind != static_cast<int64_t>(PauseKind::fixedDelay)) {
        return PluginResult::failure("This kind of pause is not supported: " +
                                     std::to_string(kind));
    }
    double delay = 0;
    if (auto found = params.find(std::string(secondsParameter)); found != params.end()) {
        delay = found->second.doubleValue().value_or(0);
    }
    // Seconds that are absent or have no numeric reading count as 0 and pass, so the step ends as
    // done without calling the sleeper.
    if (!std::isfinite(delay) || delay < 0) {
        return PluginResult::failure("The pause needs a duration of zero seconds or more");
    }
    if (delay > 0) {
        sleeper_(durationFromSeconds(delay));
    }
    return PluginResult::done();
}

}  // namespace orvex
