#pragma once

#include <optional>
#include <string>

#include "base/Clock.h"
#include "coach/observation/GlobalUIObservation.h"

namespace orvex {

// What the spoken guide should do after one look at the element under the pointer.
struct VerbalGuideTickAction {
    enum class Kind { speak, idle, interruptSpeech };

    Kind kind = Kind::idle;
    std::string text;  // what to say, for `speak`

    static VerbalGuideTickAction speak(std::string text) { return {Kind::speak, std::move(text)}; }
    static VerbalGuideTickAction idle() { return {}; }
    static VerbalGuideTickAction interruptSpeech() { return {Kind::interruptSpeech, {}}; }
    bool operator==(const VerbalGuideTickAction&) const = default;
};

// "Speak Under Pointer": speaks once about an element after the pointer has rested on it for the
// dwell interval, and asks to stop speaking as soon as the pointer moves on, so that the caller
// always silences the old element before the next one is timed. A value; its owner calls tick()
// on each observation with the injectable clock's time.
struct VerbalGuideDwellState {
    std::optional<std::string> pendingFingerprint;
    std::optional<MonotonicTime> pendingSince;
    std::optional<std::string> lastSpokenFingerprint;

    VerbalGuideTickAction tick(const std::optional<GlobalUIObservation>& observation,
                               MonotonicTime now, Duration dwellInterval);
    void reset();

    bool operator==(const VerbalGuideDwellState&) const = default;
};

}  // namespace orvex
