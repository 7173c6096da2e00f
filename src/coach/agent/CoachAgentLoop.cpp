#include "coach/agent/CoachAgentLoop.h"

#include <nlohmann/json.hpp>

#include "coach/CoachText.h"
#include "coach/agent/CoachAgentSettings.h"
#include "coach/agent/CoachMCPClient.h"

namespace orvex {

namespace {

using CoachText::joined;
using CoachText::linesOf;

}  // namespace

const std::set<std::string>& CoachAgentLoop::defaultLocalBundleIdentifiers() {
    static const std::set<std::string> identifiers{"orvex.desktop", "orvexd.desktop",
                                                   "orvex-url.desktop"};
    return identifiers;
}

CoachAgentLoop::CoachAgentLoop(CoachMCPClient& client, const UserDefaults& defaults,
                               std::function<std::optional<std::string>()> frontAppName,
                               std::set<std::string> localBundleIdentifiers)
    : client_(client),
      defaults_(defaults),
      frontAppName_(std::move(frontAppName)),
      localBundleIdentifiers_(std::move(localBundleIdentifiers)) {}

std::optional<std::string> CoachAgentLoop::resolveTargetAppName(
    const std::optional<GlobalUIObservation>& observation,
    const std::set<std::string>& localBundleIdentifiers) {
    if (!observation || observation->appName.empty()) {
        return std::nullopt;
    }
    if (observation->bundleIdentifier &&
        localBundleIdentifiers.contains(*observation->bundleIdentifier)) {
        return std::nullopt;
    }
    return observation->appName;
}

std::string CoachAgentLoop::pointedElementSummary(const GlobalUIObservation& observation) {
    std::vector<std::string> lines{
        "Source: " + observation.sourceLabel(), "App: " + observation.appName,
        "Element: " + observation.displayTitle(), "Role: " + observation.roleLabel()};
    if (observation.windowTitle && !observation.windowTitle->empty()) {
        lines.push_back("Window: " + *observation.windowTitle);
    }
    if (!observation.path.empty()) {
        lines.push_back("Path: " + observation.joinedPath(" > "));
    }
    if (observation.help && !observation.help->empty()) {
        lines.push_back("Help: " + *observation.help);
    }
    return joined(lines, "\n");
}

CoachAgentLoop::ObservationBundle CoachAgentLoop::peek(
    const std::optional<GlobalUIObservation>& observation) {
    if (!CoachAgentSettings::isEnabled(defaults_)) {
        throw CoachMCPClient::ClientError::toolNotAllowed("peek (agent mode off)");
    }
    if (auto target = resolveTargetAppName(observation, localBundleIdentifiers_)) {
        return peekAt(std::move(target), pointedElementSummary(*observation));
    }
    return peekAtFrontApp();
}

CoachAgentLoop::ObservationBundle CoachAgentLoop::peekAtFrontApp() {
    if (!CoachAgentSettings::isEnabled(defaults_)) {
        throw CoachMCPClient::ClientError::toolNotAllowed("peek (agent mode off)");
    }
    std::optional<std::string> front = frontAppName_ ? frontAppName_() : std::nullopt;
    if (front && front->empty()) {
        front.reset();
    }
    return peekAt(std::move(front), std::nullopt);
}

CoachAgentLoop::ObservationBundle CoachAgentLoop::peekAt(std::optional<std::string> target,
                                                         std::optional<std::string> pointed) {
    ObservationBundle bundle;
    bundle.targetAppName = std::move(target);
    bundle.pointedElementSummary = std::move(pointed);
    bundle.frontAppsSummary = client_.call("list_apps").text;
    nlohmann::json screenArguments{{"max_depth", 2}};
    if (bundle.targetAppName) {
        screenArguments["app_name"] = *bundle.targetAppName;
    }
    bundle.screenTreeSummary = client_.call("read_screen", screenArguments).text;
    // No blocker is the usual answer; a tool that says nothing about it is not a failed look.
    try {
        bundle.blockerSummary = client_.call("get_frontmost_blocker").text;
    } catch (const CoachMCPClient::ClientError& error) {
        if (error.kind() != CoachMCPClient::ClientError::Kind::emptyResponse) {
            throw;
        }
    }
    return bundle;
}

std::string CoachAgentLoop::observationPromptSection(const ObservationBundle& bundle) {
    std::vector<std::string> lines{"## Live Mac observation (read-only)"};
    if (bundle.targetAppName) {
        lines.push_back("Pointer target app: " + *bundle.targetAppName);
    }
    if (bundle.pointedElementSummary) {
        lines.emplace_back("### Pointed UI element");
        lines.push_back(*bundle.pointedElementSummary);
    }
    lines.emplace_back("Tools used: list_apps, read_screen, get_frontmost_blocker");
    lines.emplace_back("### Running apps");
    lines.push_back(bundle.frontAppsSummary);
    lines.push_back("### UI tree (depth 2)" +
                    (bundle.targetAppName ? " for " + *bundle.targetAppName : std::string()));
    lines.push_back(bundle.screenTreeSummary);
    if (bundle.blockerSummary) {
        lines.emplace_back("### Frontmost blocker");
        lines.push_back(*bundle.blockerSummary);
    }
    return joined(lines, "\n");
}

CoachCard CoachAgentLoop::observationCard(const ObservationBundle& bundle) {
    CoachCard card;
    card.title = "Dor Arida looked at your screen";
    card.subtitle = "Pointer-first · list_apps · read_screen · get_frontmost_blocker";
    if (bundle.pointedElementSummary) {
        card.sections.push_back({"Pointed Element", linesOf(*bundle.pointedElementSummary)});
    }
    if (bundle.targetAppName) {
        card.sections.push_back({"Target App", {*bundle.targetAppName}});
    }
    card.sections.push_back({"UI Tree", linesOf(bundle.screenTreeSummary)});
    if (bundle.blockerSummary) {
        card.sections.push_back({"Frontmost blocker", linesOf(*bundle.blockerSummary)});
    }
    return card;
}

CoachCard CoachAgentLoop::observationFailureCard(const std::string& message) {
    CoachCard card;
    card.title = "Could not look at screen";
    card.subtitle = message;
    card.sections.push_back(
        {"What to try",
         {"Grant Accessibility permission to Orvex Pro.",
          "Point at the control in the other app, then ask again.",
          "Use Live Guide Overlay or press ⌃⌥E to explain without opening the coach."}});
    return card;
}

}  // namespace orvex
