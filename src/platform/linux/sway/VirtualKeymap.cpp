/*
 * Hands out one key per key symbol and writes the table as XKB text. A symbol's position in the
 * list fixes its key code, so text() must be sent again whenever keyFor() reports a change.
 */
#include "platform/linux/sway/VirtualKeymap.h"

#include <xkbcommon/xkbcommon.h>

#include <algorithm>

namespace orvex::sway {
namespace {

// XKB key codes are the evdev ones plus 8; the keymap's first key is evdev code 1.
constexpr uint32_t kXkbOffset = 8;

std::string keysymName(uint32_t keysym) {
    char name[64];
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
        // The key keeps its place in the keymap even without a name, so the codes after it do not
        // shift.
        return "NoSymbol";
    }
    return name;
}

}  // namespace

VirtualKeymap::Key VirtualKeymap::keyFor(uint32_t keysym) {
    const auto found = std::find(keysyms_.begin(), keysyms_.end(), keysym);
    if (found != keysyms_.end()) {
        return {static_cast<uint32_t>(found - keysyms_.begin()) + 1, false};
    }
    // With all 247 keys taken, the list is emptied and the new symbol gets code 1. Codes returned
    // earlier then no longer stand for their old symbols.
    if (keysyms_.size() == kCapacity) {
        keysyms_.clear();
    }
    keysyms_.push_back(keysym);
    return {static_cast<uint32_t>(keysyms_.size()), true};
}

std::string VirtualKeymap::text() const {
    std::string keycodes;
    std::string symbols;
    for (size_t i = 0; i < keysyms_.size(); ++i) {
        // The first symbol is <K1> with XKB code 9, which is evdev code 1 as keyFor() returns it;
        // the 247th reaches the maximum of 255.
        const std::string key = "<K" + std::to_string(i + 1) + ">";
        keycodes += "    " + key + " = " + std::to_string(i + 1 + kXkbOffset) + ";\n";
        symbols += "    key " + key + " { [ " + keysymName(keysyms_[i]) + " ] };\n";
    }
    return "xkb_keymap {\n"
           "  xkb_keycodes \"orvex\" {\n    minimum = 8;\n    maximum = 255;\n" +
           keycodes +
           "  };\n"
           "  xkb_types \"orvex\" { include \"complete\" };\n"
           "  xkb_compatibility \"orvex\" { include \"complete\" };\n"
           "  xkb_symbols \"orvex\" {\n" +
           symbols + "  };\n};\n";
}

}  // namespace orvex::sway
