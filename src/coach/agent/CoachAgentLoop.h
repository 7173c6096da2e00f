#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>

#include "coach/CoachCard.h"
#include "coach/observation/GlobalUIObservation.h"

namespace orvex {

class CoachMCPClient;
class UserDefaults;

// Lets the coach look at the screen before it answers: which applications run, the interface
// tree of the application the user points at (or the front one) and any dialog in the way, all
// through the agent's read-only tools. Runs on the caller's thread and blocks while tools run.
class CoachAgentLoop {
  public:
    struct ObservationBundle {
        std::optional<std::string> targetAppName;
        std::optional<std::string> pointedElementSummary;
        std::string frontAppsSummary;
        std::string screenTreeSummary;
        std::optional<std::string> blockerSummary;
        bool operator==(const ObservationBundle&) const = default;
    };

    // The desktop ids that are this product's own windows.
    static const std::set<std::string>& defaultLocalBundleIdentifiers();

    // `frontAppName` names the application in front, when there is one.
    CoachAgentLoop(CoachMCPClient& client, const UserDefaults& defaults,
                   std::function<std::optional<std::string>()> frontAppName,
                   std::set<std::string> localBundleIdentifiers = defaultLocalBundleIdentifiers());

    // Throws CoachMCPClient::ClientError: toolNotAllowed("peek (agent mode off)") while the agent
    // is switched off, without calling anything, and whatever a tool call throws.
    ObservationBundle peek(const std::optional<GlobalUIObservation>& observation);
    ObservationBundle peekAtFrontApp();

    static std::string observationPromptSection(const ObservationBundle& bundle);
    static CoachCard observationCard(const ObservationBundle& bundle);
    static CoachCard observationFailureCard(const std::string& message);

    // The observed application, unless it is this product itself.
    static std::optional<std::string> resolveTargetAppName(
        const std::optional<GlobalUIObservation>& observation,
        const std::set<std::string>& localBundleIdentifiers);
    static std::string pointedElementSummary(const GlobalUIObservation& observation);

  private:
    ObservationBundle peekAt(std::optional<std::string> target,
                             std::optional<std::string> pointedSummary);

    CoachMCPClient& client_;
    const UserDefaults& defaults_;
    std::function<std::optional<std::string>()> frontAppName_;
    std::set<std::string> localBundleIdentifiers_;
};

}  // namespace orvex
