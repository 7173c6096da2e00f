#include "triggers/HotkeyPressState.h"

namespace orvex {

bool HotkeyPressState::apply(const HotkeyStep& step) {
    if (std::holds_alternative<hotkey::ClearHoldFired>(step)) {
        holdFiredLauncherIDs.clear();
        return true;
    }
    if (const auto* defer = std::get_if<hotkey::DeferTap>(&step)) {
        deferredTapLauncherIDs.insert(defer->launcherID);
        deferredTapSessionKey = defer->sessionKey;
        return true;
    }
    if (std::holds_alternative<hotkey::ClearDeferredTaps>(step)) {
        deferredTapLauncherIDs.clear();
        deferredTapSessionKey.reset();
        return true;
    }
    return false;
}

void HotkeyPressState::holdFired(EntityID launcherID, hotkey::HoldKind kind) {
    holdFiredLauncherIDs.insert(launcherID);
    // A hold fired while taps wait for the release also leaves the deferred taps, so that the
    // release never fires a launcher a second time; the key's other tap launchers still fire.
    if (kind == hotkey::HoldKind::withDeferredTaps) {
        deferredTapLauncherIDs.erase(launcherID);
    }
}

}  // namespace orvex
