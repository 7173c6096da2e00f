#include "coach/providers/ResidentCoachContextProvider.h"

#include "coach/CoachText.h"

namespace orvex {

ResidentCoachContextProvider::ResidentCoachContextProvider(
    std::shared_ptr<CoachProvider> appProvider, std::shared_ptr<CoachProvider> globalProvider,
    std::function<std::optional<GlobalUIObservation>()> globalObservationProvider,
    std::function<std::set<std::string>()> localBundleIdentifiersProvider)
    : appProvider_(std::move(appProvider)),
      globalProvider_(std::move(globalProvider)),
      globalObservationProvider_(std::move(globalObservationProvider)),
      localBundleIdentifiersProvider_(std::move(localBundleIdentifiersProvider)) {}

bool ResidentCoachContextProvider::isCrossApplication() const {
    const std::optional<GlobalUIObservation> observation =
        globalObservationProvider_ ? globalObservationProvider_() : std::nullopt;
    if (!observation) {
        return false;
    }
    if (observation->bundleIdentifier && localBundleIdentifiersProvider_ &&
        localBundleIdentifiersProvider_().contains(*observation->bundleIdentifier)) {
        return false;
    }
    return CoachText::lowercased(observation->appName).find("orvex") == std::string::npos;
}

std::string ResidentCoachContextProvider::manualText() {
    return appProvider_->manualText() + "\n\n--- CROSS-APP GUIDE ---\n\n" +
           globalProvider_->manualText();
}

std::string ResidentCoachContextProvider::configurationSummary() {
    std::string summary = appProvider_->configurationSummary();
    if (isCrossApplication()) {
        summary +=
            "\n\n--- CROSS-APP OBSERVATION ---\n\n" + globalProvider_->configurationSummary();
    }
    return summary;
}

std::optional<std::string> ResidentCoachContextProvider::shortcutInfo(const std::string& name) {
    return appProvider_->shortcutInfo(name);
}

std::string ResidentCoachContextProvider::recentActivity(std::size_t limit) {
    std::string activity = appProvider_->recentActivity(limit);
    if (isCrossApplication()) {
        activity +=
            "\n\n--- LIVE CROSS-APP OBSERVATION ---\n\n" + globalProvider_->recentActivity(limit);
    }
    return activity;
}

std::optional<CoachLocalActionResult> ResidentCoachContextProvider::handleLocalActionRequest(
    const std::string& question) {
    CoachProvider& first = isCrossApplication() ? *globalProvider_ : *appProvider_;
    CoachProvider& second = &first == globalProvider_.get() ? *appProvider_ : *globalProvider_;
    if (auto answer = first.handleLocalActionRequest(question)) {
        return answer;
    }
    return second.handleLocalActionRequest(question);
}

}  // namespace orvex
