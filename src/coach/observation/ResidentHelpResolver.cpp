#include "coach/observation/ResidentHelpResolver.h"

namespace orvex::ResidentHelpResolver {

std::optional<PointerHelpTarget> target(const std::optional<GlobalUIObservation>& observation) {
    if (!observation) {
        return std::nullopt;
    }
    PointerHelpTarget made;
    // The identifier names the element across polls, so the same element keeps one identity.
    made.identifier = "global." + observation->verbalElementFingerprint();
    made.title = observation->displayTitle();
    made.summary = observation->shortSummary();
    made.details.push_back("Control type: " + observation->roleLabel());
    made.details.push_back("App: " + observation->appName);
    if (observation->windowTitle && !observation->windowTitle->empty()) {
        made.details.push_back("Window: " + *observation->windowTitle);
    }
    if (observation->help && !observation->help->empty() && *observation->help != made.title) {
        made.details.push_back("Help: " + *observation->help);
    }
    if (!observation->path.empty()) {
        made.details.push_back("Path: " + observation->joinedPath(" > "));
    }
    made.coachPrompt = "What does " + made.title + " do in " + observation->appName + "?";
    return made;
}

std::optional<PointerHelpFocus> resolve(const std::optional<PointerHelpFocus>& localFocus,
                                        const std::optional<GlobalUIObservation>& observation) {
    if (!localFocus) {
        if (auto made = target(observation)) {
            return PointerHelpFocus{std::move(*made), PointerHelpFocus::State::current};
        }
        return std::nullopt;
    }
    if (localFocus->state == PointerHelpFocus::State::current &&
        localFocus->target.identifier.starts_with("area.")) {
        if (auto made = target(observation)) {
            return PointerHelpFocus{std::move(*made), PointerHelpFocus::State::current};
        }
    }
    return localFocus;
}

}  // namespace orvex::ResidentHelpResolver
