/*
 * Translates virtual key codes to display names, and names back to codes, by linear search of two
 * constant tables. The first table names the keys; the second holds only the names that Linux
 * desktops write differently, so a Linux lookup tries it first and falls back to the first. A
 * stroke's text is a modifier prefix followed by the key's name, and both notations use the same
 * prefix builder with different words. No state changes between calls, so they may come in any
 * order.
 */
#include "model/KeyCodeMap.h"

#include <array>
#include <cctype>
#include <span>
#include <utility>

namespace orvex {
namespace {

// The name views a string literal, which lives as long as the program, so entries own nothing and
// the tables can be constexpr.
struct NamedKey {
    int64_t code;
    std::string_view name;
};

// The codes of an ANSI keyboard; a code appears once.
constexpr std::array kKeys = {
    NamedKey{0x00, "A"},
    NamedKey{0x01, "S"},
    NamedKey{0x02, "D"},
    NamedKey{0x03, "F"},
    NamedKey{0x04, "H"},
    NamedKey{0x05, "G"},
    NamedKey{0x06, "Z"},
    NamedKey{0x07, "X"},
    NamedKey{0x08, "C"},
    NamedKey{0x09, "V"},
    NamedKey{0x0A, "§"},
    NamedKey{0x0B, "B"},
    NamedKey{0x0C, "Q"},
    NamedKey{0x0D, "W"},
    NamedKey{0x0E, "E"},
    NamedKey{0x0F, "R"},
    NamedKey{0x10, "Y"},
    NamedKey{0x11, "T"},
    NamedKey{0x12, "1"},
    NamedKey{0x13, "2"},
    NamedKey{0x14, "3"},
    NamedKey{0x15, "4"},
    NamedKey{0x16, "6"},
    NamedKey{0x17, "5"},
    NamedKey{0x18, "="},
    NamedKey{0x19, "9"},
    NamedKey{0x1A, "7"},
    NamedKey{0x1B, "-"},
    NamedKey{0x1C, "8"},
    NamedKey{0x1D, "0"},
    NamedKey{0x1E, "]"},
    NamedKey{0x1F, "O"},
    NamedKey{0x20, "U"},
    NamedKey{0x21, "["},
    NamedKey{0x22, "I"},
    NamedKey{0x23, "P"},
    NamedKey{0x24, "↩"},
    NamedKey{0x25, "L"},
    NamedKey{0x26, "J"},
    NamedKey{0x27, "'"},
    NamedKey{0x28, "K"},
    NamedKey{0x29, ";"},
    NamedKey{0x2A, "\\"},
    NamedKey{0x2B, ","},
    NamedKey{0x2C, "/"},
    NamedKey{0x2D, "N"},
    NamedKey{0x2E, "M"},
    NamedKey{0x2F, "."},
    NamedKey{0x30, "⇥"},
    NamedKey{0x31, "Space"},
    NamedKey{0x32, "`"},
    NamedKey{0x33, "⌫"},
    NamedKey{0x35, "⎋"},
    NamedKey{0x36, "Right Command"},
    NamedKey{0x37, "Command"},
    NamedKey{0x38, "Shift"},
    NamedKey{0x39, "Caps Lock"},
    NamedKey{0x3A, "Option"},
    NamedKey{0x3B, "Control"},
    NamedKey{0x3C, "Right Shift"},
    NamedKey{0x3D, "Right Option"},
    NamedKey{0x3E, "Right Control"},
    NamedKey{0x3F, "Fn"},
    NamedKey{0x40, "F17"},
    NamedKey{0x41, "Keypad ."},
    NamedKey{0x43, "Keypad *"},
    NamedKey{0x45, "Keypad +"},
    NamedKey{0x47, "Keypad Clear"},
    NamedKey{0x48, "Volume Up"},
    NamedKey{0x49, "Volume Down"},
    NamedKey{0x4A, "Mute"},
    NamedKey{0x4B, "Keypad /"},
    NamedKey{0x4C, "Keypad Enter"},
    NamedKey{0x4E, "Keypad -"},
    NamedKey{0x4F, "F18"},
    NamedKey{0x50, "F19"},
    NamedKey{0x51, "Keypad ="},
    NamedKey{0x52, "Keypad 0"},
    NamedKey{0x53, "Keypad 1"},
    NamedKey{0x54, "Keypad 2"},
    NamedKey{0x55, "Keypad 3"},
    NamedKey{0x56, "Keypad 4"},
    NamedKey{0x57, "Keypad 5"},
    NamedKey{0x58, "Keypad 6"},
    NamedKey{0x59, "Keypad 7"},
    NamedKey{0x5A, "F20"},
    NamedKey{0x5B, "Keypad 8"},
    NamedKey{0x5C, "Keypad 9"},
    NamedKey{0x5D, "¥"},
    NamedKey{0x5E, "_"},
    NamedKey{0x5F, "Keypad ,"},
    NamedKey{0x60, "F5"},
    NamedKey{0x61, "F6"},
    NamedKey{0x62, "F7"},
    NamedKey{0x63, "F3"},
    NamedKey{0x64, "F8"},
    NamedKey{0x65, "F9"},
    NamedKey{0x66, "Eisu"},
    NamedKey{0x67, "F11"},
    NamedKey{0x68, "Kana"},
    NamedKey{0x69, "F13"},
    NamedKey{0x6A, "F16"},
    NamedKey{0x6B, "F14"},
    NamedKey{0x6D, "F10"},
    NamedKey{0x6E, "Menu"},
    NamedKey{0x6F, "F12"},
    NamedKey{0x71, "F15"},
    NamedKey{0x72, "Help"},
    NamedKey{0x73, "↖"},
    NamedKey{0x74, "⇞"},
    NamedKey{0x75, "⌦"},
    NamedKey{0x76, "F4"},
    NamedKey{0x77, "↘"},
    NamedKey{0x78, "F2"},
    NamedKey{0x79, "⇟"},
    NamedKey{0x7A, "F1"},
    NamedKey{0x7B, "←"},
    NamedKey{0x7C, "→"},
    NamedKey{0x7D, "↓"},
    NamedKey{0x7E, "↑"},
};

// How Linux desktops write the keys whose names above are the other system's glyphs or words;
// every other key is written as named above.
constexpr std::array kLinuxNames = {
    NamedKey{0x24, "Return"},     NamedKey{0x30, "Tab"},         NamedKey{0x33, "Backspace"},
    NamedKey{0x35, "Escape"},     NamedKey{0x36, "Right Super"}, NamedKey{0x37, "Super"},
    NamedKey{0x3A, "Alt"},        NamedKey{0x3B, "Ctrl"},        NamedKey{0x3D, "Right Alt"},
    NamedKey{0x3E, "Right Ctrl"}, NamedKey{0x47, "Num Lock"},    NamedKey{0x72, "Insert"},
    NamedKey{0x73, "Home"},       NamedKey{0x74, "Page Up"},     NamedKey{0x75, "Delete"},
    NamedKey{0x77, "End"},        NamedKey{0x79, "Page Down"},   NamedKey{0x7B, "Left"},
    NamedKey{0x7C, "Right"},      NamedKey{0x7D, "Down"},        NamedKey{0x7E, "Up"},
};

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter because std::tolower is undefined for negative values, which the bytes
        // of glyphs such as "⌫" are where char is signed. In the default C locale only A to Z
        // fold, so those bytes must match exactly.
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// The names of the modifiers held, in the order Caps Lock, Control, Option, Shift, Command.
std::string modifierText(uint64_t modifiers, const std::array<std::string_view, 5>& names) {
    // This order is the order of the text and must match `names` index by index; it is not
    // numeric, since Shift's bit lies below Control's. With modifiers 0x60000, indexes 1 and 3
    // match and give "⌃⇧" or "Ctrl+Shift+". Bits outside these five add nothing.
    static constexpr std::array<uint64_t, 5> kBits = {
        kModifierCapsLock, kModifierControl, kModifierOption, kModifierShift, kModifierCommand};
    std::string text;
    for (size_t index = 0; index < kBits.size(); ++index) {
        if ((modifiers & kBits[index]) != 0) {
            text += names[index];
        }
    }
    return text;
}

}  // namespace

std::string KeyCodeMap::keyName(int64_t keycode) {
    for (const auto& key : kKeys) {
        if (key.code == keycode) {
            return std::string(key.name);
        }
    }
    // Codes the table skips still get a distinct text: 0x34 gives "Key 52". keyCode() does not
    // read this form back.
    return "Key " + std::to_string(keycode);
}

std::string KeyCodeMap::displayString(int64_t keycode, uint64_t modifiers) {
    // The names follow the order of kBits; a shorter list would still compile and leave the last
    // ones empty.
    return modifierText(modifiers, {"⇪", "⌃", "⌥", "⇧", "⌘"}) + keyName(keycode);
}

std::string KeyCodeMap::linuxKeyName(int64_t keycode) {
    for (const auto& key : kLinuxNames) {
        if (key.code == keycode) {
            return std::string(key.name);
        }
    }
    // Reached by keys that both notations name alike, such as 0x31, "Space", and by unnamed codes,
    // which become "Key " and the number here too.
    return keyName(keycode);
}

std::string KeyCodeMap::chordText(int64_t keycode, uint64_t modifiers) {
    // Each word carries its own "+", so the key follows directly: code 0x01 with modifiers 0x60000
    // gives "Ctrl+Shift+S", and with none just "S".
    return modifierText(modifiers, {"Caps Lock+", "Ctrl+", "Alt+", "Shift+", "Super+"}) +
           linuxKeyName(keycode);
}

std::optional<int64_t> KeyCodeMap::keyCode(std::string_view name) {
    // The arrays differ in length and so in type; spans give the list one element type. The first
    // table wins, so a Linux name equal to another key's name there would resolve to that other
    // key.
    for (const auto& table :
         {std::span<const NamedKey>(kKeys), std::span<const NamedKey>(kLinuxNames)}) {
        for (const auto& key : table) {
            if (equalsIgnoringAsciiCase(key.name, name)) {
                return key.code;
            }
        }
    }
    // Also the result for an empty name and for a whole chord such as "Ctrl+G", since only single
    // key names are compared.
    return std::nullopt;
}

}  // namespace orvex
