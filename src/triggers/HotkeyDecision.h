#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "model/EntityID.h"
#include "model/HotkeyStroke.h"

namespace orvex {

// The steps a key event asks of the engine's hotkey handler, which owns the timers, the launcher
// firing and the press state. The handler carries them out in order and nothing else; which of
// them come, and in which order, is decided by HotkeyMatcher or HotkeyIndex.
namespace hotkey {

// Seconds a typed stroke waits for the next one of its sequence when the hotkey sets no time-out
// of its own (or one that is not a positive number).
inline constexpr double kDefaultSequencePause = 0.5;

// Empty the manager's stroke buffer (HotkeyManager::resetSequence).
struct ResetSequence {
    bool operator==(const ResetSequence&) const = default;
};
// Append a stroke to the buffer (HotkeyManager::appendSequenceStroke), which then waits `pause`
// seconds for the next stroke (or the release that completes a sequence) before it is forgotten:
// the longest sequence time-out among the hotkeys the typed strokes begin or complete.
struct AppendStroke {
    HotkeyStroke stroke{};
    double pause = kDefaultSequencePause;
    bool operator==(const AppendStroke&) const = default;
};
// Remember the key for the double-key check (HotkeyManager::recordKeyPress).
struct RecordKeyPress {
    int64_t keycode = 0;
    bool operator==(const RecordKeyPress&) const = default;
};
// Run the launcher's eligible shortcuts now.
struct Fire {
    EntityID launcherID = 0;
    bool operator==(const Fire&) const = default;
};
// Replace the launcher's repeat timer: a tick every repeatDelay seconds (0.5 when unset) that
// fires it again; a delay of 0 or less only stops the old timer.
struct StartRepeat {
    EntityID launcherID = 0;
    std::optional<float> repeatDelay{};
    bool operator==(const StartRepeat&) const = default;
};
struct StopRepeat {
    EntityID launcherID = 0;
    bool operator==(const StopRepeat&) const = default;
};

enum class HoldKind {
    // The key also has tap launchers waiting for its release: when the hold fires, its launcher
    // leaves the deferred taps as well as entering the fired holds.
    withDeferredTaps,
    // Only hold launchers: when the hold fires, its launcher enters the fired holds.
    alone,
};
// Replace the launcher's hold timer with a one-shot of `seconds` that records the hold in the
// press state (as `kind` says) and fires the launcher. A fired timer stays until the next
// CancelHoldTimers.
struct StartHold {
    EntityID launcherID = 0;
    double seconds = 0;
    HoldKind kind = HoldKind::alone;
    bool operator==(const StartHold&) const = default;
};
struct CancelHoldTimers {
    bool operator==(const CancelHoldTimers&) const = default;
};
// The press-state steps; HotkeyPressState::apply carries them out.
struct ClearHoldFired {
    bool operator==(const ClearHoldFired&) const = default;
};
// Add the launcher to the deferred taps, which fire when the key named by sessionKey (its key
// code in decimal) goes up.
struct DeferTap {
    EntityID launcherID = 0;
    std::string sessionKey{};
    bool operator==(const DeferTap&) const = default;
};
// Empty the deferred taps and forget their key.
struct ClearDeferredTaps {
    bool operator==(const ClearDeferredTaps&) const = default;
};

}  // namespace hotkey

using HotkeyStep = std::variant<hotkey::ResetSequence, hotkey::AppendStroke, hotkey::RecordKeyPress,
                                hotkey::Fire, hotkey::StartRepeat, hotkey::StopRepeat,
                                hotkey::StartHold, hotkey::CancelHoldTimers, hotkey::ClearHoldFired,
                                hotkey::DeferTap, hotkey::ClearDeferredTaps>;

// What one key event comes to: the steps to carry out in order, and whether the event is
// swallowed (the handler's answer to the keyboard tap).
struct HotkeyDecision {
    std::vector<HotkeyStep> steps{};
    bool swallow = false;

    bool operator==(const HotkeyDecision&) const = default;
};

// "Fire 3", "StartHold 4 1s withDeferredTaps"... for test failures and debugging.
std::string describe(const HotkeyStep& step);
std::string describe(const HotkeyDecision& decision);

}  // namespace orvex
