#pragma once

#include <optional>
#include <set>
#include <string>

#include "model/EntityID.h"
#include "triggers/HotkeyDecision.h"

namespace orvex {

// What the engine's hotkey handler remembers about the key being held: the hold launchers whose
// timer fired during this press, and the tap launchers that wait for the release of one key.
// Owned by the engine on the main thread; key-up decisions read it.
struct HotkeyPressState {
    std::set<EntityID> holdFiredLauncherIDs{};
    // Deferred taps fire in ascending identifier order.
    std::set<EntityID> deferredTapLauncherIDs{};
    // The key code, in decimal, whose release fires the deferred taps.
    std::optional<std::string> deferredTapSessionKey{};

    // Carries out ClearHoldFired, DeferTap and ClearDeferredTaps; returns false, changing
    // nothing, for every other step.
    bool apply(const HotkeyStep& step);
    // What a fired hold timer records.
    void holdFired(EntityID launcherID, hotkey::HoldKind kind);
    // Forgets everything, as the engine does when it stops.
    void clear() { *this = {}; }

    bool operator==(const HotkeyPressState&) const = default;
};

}  // namespace orvex
