// The engine's answer to key events from the keyboard tap.
#include "engine/OXEngine.h"

namespace orvex {

// Hotkey launchers are not matched yet: every key event passes through untouched, so the user's
// typing is never swallowed by an engine that cannot act on it.
bool OXEngine::handleHotkey(int64_t, uint64_t, bool, bool) {
    return false;
}

}  // namespace orvex
