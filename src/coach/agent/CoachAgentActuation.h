#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "base/Clock.h"
#include "coach/observation/GlobalUIObservation.h"

namespace orvex {

class CoachAgentTraceRecorder;
class CoachMCPClient;

class CoachAgentActuationError : public std::runtime_error {
  public:
    enum class Kind { noPointedElement };

    static CoachAgentActuationError noPointedElement() {
        return CoachAgentActuationError(Kind::noPointedElement,
                                        "Point at a control first, then ask to click it.");
    }
    Kind kind() const { return kind_; }

  private:
    CoachAgentActuationError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind_;
};

// Clicks the control the user points at, through the agent's actuation tools, and records the
// click in the agent's trace. Runs on the caller's thread.
class CoachAgentActuation {
  public:
    CoachAgentActuation(CoachMCPClient& client, CoachAgentTraceRecorder& recorder, Clock& clock)
        : client_(client), recorder_(recorder), clock_(clock) {}

    // Returns the tool's text. Throws CoachAgentActuationError without an observation, and
    // CoachMCPClient::ClientError when the click fails; a failed click is not recorded.
    std::string clickPointedElement(const std::optional<GlobalUIObservation>& observation);

  private:
    CoachMCPClient& client_;
    CoachAgentTraceRecorder& recorder_;
    Clock& clock_;
};

}  // namespace orvex
