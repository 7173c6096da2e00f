#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/HotkeyStroke.h"
#include "model/Launcher.h"
#include "triggers/HotkeyDecision.h"
#include "triggers/HotkeyPressState.h"

namespace orvex {

// Which hotkey launchers a key event completes, continues, defers or stops, as a pure decision
// over the launchers (in stored order), the stroke buffer and, for a release, the press state.
// The engine's handler checks the context policy and the buffer's time-out first, then carries
// out the returned steps; timers and firing stay with it. These functions scan every launcher and
// are the reference that HotkeyIndex answers identically and faster. Safe from any thread.
namespace HotkeyMatcher {

// Strokes are the same hotkey when their key codes agree and their modifiers agree on
// KeyFlags::modifierMask (Caps Lock, Shift, Control, Option, Command); Fn, the numeric pad and
// the device bits never matter.
bool sameStroke(const HotkeyStroke& a, const HotkeyStroke& b);

// How long, in seconds, the hotkey's sequence waits between two strokes: its own time-out, or
// hotkey::kDefaultSequencePause when that is not a positive number.
double sequencePause(const HotkeyTrigger& trigger);

// A key went down with `stroke` (its raw flags) while `buffer` held the strokes typed so far.
// `isAutorepeat` marks a further key down of a held key, as the keyboard repeats it.
HotkeyDecision keyDown(const std::vector<Launcher>& launchers,
                       const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                       bool isAutorepeat = false);
// A key went up with `stroke` (the flags of the key-up event).
HotkeyDecision keyUp(const std::vector<Launcher>& launchers,
                     const std::vector<HotkeyStroke>& buffer, HotkeyStroke stroke,
                     const HotkeyPressState& state);

// The debug-log line for a key event: only key downs with a modifier of the mask held get one.
std::optional<std::string> debugLine(int64_t keycode, uint64_t modifiers, bool isKeyUp);

// What the single-stroke and release steps need of a matched launcher.
struct Candidate {
    EntityID id = 0;
    std::optional<float> holdDuration{};
    bool repeatEnabled = false;
    std::optional<float> repeatDelay{};
};

// The decision for a key down that started no sequence, from the single-stroke launchers equal
// to the stroke, in stored order.
HotkeyDecision singleStrokeDecision(HotkeyStroke stroke, std::span<const Candidate> launchers,
                                    bool isAutorepeat);
// The decision for a key up, from the repeat launchers of its key code and the release-only
// launchers that match, both in stored order.
HotkeyDecision keyUpDecision(HotkeyStroke stroke, const HotkeyPressState& state,
                             std::span<const EntityID> repeatLaunchers,
                             std::span<const EntityID> releaseMatches);

}  // namespace HotkeyMatcher

}  // namespace orvex
