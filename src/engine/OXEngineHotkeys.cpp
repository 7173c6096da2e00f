// The engine's answer to key events from the keyboard tap.
#include "engine/OXEngine.h"
#include "model/KeyCodeMap.h"
#include "triggers/HotkeyManager.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {

// Passes key events from the tap to the hotkey handler and tells the hotkey manager which strokes
// may be swallowed. That set is worked out from liveFirstStrokes_ and the current policy:
// publishFirstStrokes renews the first strokes and then the set, while a key event renews only the
// set. hotkeysOffReason puts into words why hotkeys are not working, and reportKeyboardTapTrouble
// installs the callbacks that log such trouble as it happens.
bool OXEngine::handleHotkey(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
    if (auto line = HotkeyMatcher::debugLine(keycode, flags, isKeyUp)) {
        debug(*line);
    }
    const bool swallow =
        hotkeyHandler_.handleHotkey(hotkeyPolicy(), keycode, flags, isKeyUp, isAutorepeat);
    // Published after the handler has seen the event, so that the set reflects the state this
    // event left behind.
    publishSwallowableStrokes();
    return swallow;
}

void OXEngine::publishFirstStrokes() {
    const bool pressesAlone =
        platform_.keyboardTap && platform_.keyboardTap->pressOnlyReason().has_value();
    // Kept in a member so that later key events can reuse the first strokes. With no tap at all,
    // pressesAlone is false.
    liveFirstStrokes_ = hotkeyHandler_.firstStrokes(hotkeyPolicy(), pressesAlone);
    publishSwallowableStrokes();
}

void OXEngine::publishSwallowableStrokes() {
    hotkeyManager_->publishSwallowableStrokes(
        hotkeyHandler_.swallowableStrokes(liveFirstStrokes_, hotkeyPolicy()));
}

namespace {
constexpr const char* kRetryingKeyboard = "trying again every 3 seconds";
}  // namespace

// The first cause that holds is the one reported, so a stopped engine hides a lost keyboard
// session. Nullopt means that none of the four holds.
std::optional<std::string> OXEngine::hotkeysOffReason() const {
    if (!isRunning()) {
        return "the engine is stopped";
    }
    if (const auto& lost = hotkeyManager_->keyboardSessionLost()) {
        return *lost + "; " + kRetryingKeyboard;
    }
    if (hotkeyManager_->isRetryingAccessibility()) {
        return "no permission to read the keyboard; hotkeys come on once it is granted";
    }
    if (!hotkeyManager_->isActive()) {
        return "the keyboard could not be tapped (the daemon's first log lines say why)";
    }
    return std::nullopt;
}

void OXEngine::reportKeyboardTapTrouble() {
    hotkeyManager_->onHotkeyUnavailable = [weak = weak_from_this()](const KeyStroke& stroke) {
        auto engine = weak.lock();
        if (!engine) {
            return;
        }
        const auto& tap = engine->platform_.keyboardTap;
        // With no tap, or no reason from it, the message below blames another application.
        const auto why = tap ? tap->whyStrokeUnavailable(stroke) : std::nullopt;
        engine->appendLog(kEngineLogName,
                          "The hotkey " + KeyCodeMap::chordText(stroke.keyCode, stroke.modifiers) +
                              (why ? " cannot fire: " + *why
                                   : " is taken by another application, so it cannot fire"),
                          true);
    };
    hotkeyManager_->onKeyboardSessionChanged =
        [weak = weak_from_this()](const std::optional<std::string>& lost) {
            // A value in lost means the keyboard went away and is logged as an error; nullopt
            // means it came back.
            if (auto engine = weak.lock()) {
                engine->appendLog(kEngineLogName,
                                  lost ? "Hotkeys are off: " + *lost + "; " + kRetryingKeyboard
                                       : "The keyboard is back: hotkeys are active again",
                                  lost.has_value());
            }
        };
}

}  // namespace orvex
