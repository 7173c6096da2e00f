#include "coach/agent/CoachAgentActuation.h"

#include <nlohmann/json.hpp>

#include "coach/agent/CoachAgentTraceRecorder.h"
#include "coach/agent/CoachMCPClient.h"

namespace orvex {

std::string CoachAgentActuation::clickPointedElement(
    const std::optional<GlobalUIObservation>& observation) {
    if (!observation) {
        throw CoachAgentActuationError::noPointedElement();
    }
    // The title is what the click tool matches best; an element without one is found by its raw
    // role and, when it has one, its identifier in the title's place.
    nlohmann::json arguments{{"app_name", observation->appName}};
    if (observation->title && !observation->title->empty()) {
        arguments["title"] = *observation->title;
    } else if (observation->identifier && !observation->identifier->empty()) {
        arguments["role"] = observation->role;
        arguments["title"] = *observation->identifier;
    } else {
        arguments["role"] = observation->role;
    }
    CoachMCPClient::ToolResponse response = client_.callActuation("click_element", arguments);
    CoachAgentTraceStep step;
    step.timestamp = clock_.wallNow();
    step.kind = CoachAgentTraceStep::Kind::actuation;
    step.summary = "Clicked " + observation->displayTitle();
    step.toolName = "click_element";
    step.appName = observation->appName;
    recorder_.record(std::move(step));
    return std::move(response.text);
}

}  // namespace orvex
