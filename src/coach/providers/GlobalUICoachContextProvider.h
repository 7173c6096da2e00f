#pragma once

#include <functional>
#include <optional>
#include <string>

#include "coach/observation/GlobalUIObservation.h"
#include "coach/observation/MacGuidePermissionStatus.h"
#include "coach/providers/CoachContextProvider.h"

namespace orvex {

class CoachAgentTraceRecorder;

// What the coach knows about other applications: the element the user points at, the
// permissions that seeing it depends on, and answers to a fixed family of questions about it
// (what is this, set up the verbal guide, click this, save the agent's session). Everything it
// reads comes through its closures, so it holds no state and is built and tested without a
// desktop. Calls come from the thread that owns the observation centre.
class GlobalUICoachContextProvider final : public CoachProvider {
  public:
    struct Sources {
        std::function<std::optional<GlobalUIObservation>()> observationProvider;
        std::function<bool()> accessibilityProvider;
        std::function<bool()> screenRecordingProvider;
        std::function<MacGuidePermissionStatus()> macGuideStatusProvider;
        // Clicks the observed control through the coach's agent and returns the tool's text;
        // throws with the user-facing reason when it cannot. Without one, clicks are refused.
        std::function<std::string(const std::optional<GlobalUIObservation>&)> clickPointedElement;
    };

    // The trace recorder is the agent's, whose session the user may ask to save.
    GlobalUICoachContextProvider(Sources sources, CoachAgentTraceRecorder& traceRecorder);

    std::string manualText() override;
    std::string configurationSummary() override;
    std::optional<std::string> shortcutInfo(const std::string& name) override;
    std::string recentActivity(std::size_t limit) override;
    std::optional<CoachLocalActionResult> handleLocalActionRequest(
        const std::string& question) override;

  private:
    std::optional<GlobalUIObservation> observation() const;
    bool accessibilityGranted() const;
    bool screenRecordingGranted() const;
    MacGuidePermissionStatus guideStatus() const;

    CoachLocalActionResult pointedElementResult() const;
    CoachLocalActionResult screenRecordingResult() const;
    CoachLocalActionResult verbalGuideResult() const;
    CoachLocalActionResult speechInputResult() const;
    CoachLocalActionResult clickResult() const;
    CoachLocalActionResult sessionTraceResult() const;

    Sources sources_;
    CoachAgentTraceRecorder& traceRecorder_;
};

}  // namespace orvex
