#include "coach/observation/VerbalGuideDwellState.h"

namespace orvex {

VerbalGuideTickAction VerbalGuideDwellState::tick(
    const std::optional<GlobalUIObservation>& observation, MonotonicTime now,
    Duration dwellInterval) {
    if (!observation) {
        if (!pendingFingerprint) {
            return VerbalGuideTickAction::idle();
        }
        pendingFingerprint.reset();
        pendingSince.reset();
        return VerbalGuideTickAction::interruptSpeech();
    }
    std::string fingerprint = observation->verbalElementFingerprint();
    if (pendingFingerprint != fingerprint) {
        pendingFingerprint = std::move(fingerprint);
        pendingSince = now;
        lastSpokenFingerprint.reset();
        return VerbalGuideTickAction::interruptSpeech();
    }
    if (lastSpokenFingerprint == fingerprint) {
        return VerbalGuideTickAction::idle();
    }
    if (pendingSince && now - *pendingSince >= dwellInterval) {
        lastSpokenFingerprint = std::move(fingerprint);
        return VerbalGuideTickAction::speak(observation->verbalNarrationText());
    }
    return VerbalGuideTickAction::idle();
}

void VerbalGuideDwellState::reset() {
    pendingFingerprint.reset();
    pendingSince.reset();
    lastSpokenFingerprint.reset();
}

}  // namespace orvex
