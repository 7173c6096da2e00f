#pragma once

#include <cstdint>
#include <optional>

#include "platform/KeyboardTap.h"

namespace orvex::sway {
class SwayKeymap;
}

namespace orvex::kde {

// How a stroke becomes the key KDE's global shortcut service stores: Qt's key code of the symbol
// the key types in the user's layout, with Qt's modifier bits (Shift, Ctrl, Alt, Meta). KWin
// matches shortcuts by symbol, like sway, so the keymap decides. Nothing for a key without a
// symbol Qt names here (such strokes cannot be registered). Pure; any thread.
std::optional<int32_t> qtShortcutKeyOf(const KeyStroke& stroke, const sway::SwayKeymap& keymap);

// Qt's key code of an X key symbol without modifiers; nothing for symbols it does not name here.
std::optional<int32_t> qtKeyOfSymbol(uint32_t keysym);

}  // namespace orvex::kde
