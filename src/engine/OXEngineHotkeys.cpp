// The engine's answer to key events from the keyboard tap.
#include "engine/OXEngine.h"
#include "triggers/HotkeyManager.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {

bool OXEngine::handleHotkey(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
    if (auto line = HotkeyMatcher::debugLine(keycode, flags, isKeyUp)) {
        debug(*line);
    }
    const bool swallow =
        hotkeyHandler_.handleHotkey(hotkeyPolicy_, keycode, flags, isKeyUp, isAutorepeat);
    publishSwallowableStrokes();
    return swallow;
}

void OXEngine::publishFirstStrokes() {
    liveFirstStrokes_ = hotkeyHandler_.firstStrokes(hotkeyPolicy_);
    publishSwallowableStrokes();
}

void OXEngine::publishSwallowableStrokes() {
    hotkeyManager_->publishSwallowableStrokes(
        hotkeyHandler_.swallowableStrokes(liveFirstStrokes_, hotkeyPolicy_));
}

}  // namespace orvex
