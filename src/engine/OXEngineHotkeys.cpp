// The engine's answer to key events from the keyboard tap.
#include "engine/OXEngine.h"
#include "triggers/HotkeyMatcher.h"

namespace orvex {

bool OXEngine::handleHotkey(int64_t keycode, uint64_t flags, bool isKeyUp, bool isAutorepeat) {
    if (auto line = HotkeyMatcher::debugLine(keycode, flags, isKeyUp)) {
        debug(*line);
    }
    return hotkeyHandler_.handleHotkey(hotkeyPolicy_, keycode, flags, isKeyUp, isAutorepeat);
}

}  // namespace orvex
