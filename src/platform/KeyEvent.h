#pragma once

#include <cstdint>
#include <string>

namespace orvex {

// Key codes and modifier flags use one vocabulary on every backend: the virtual key codes and
// event-flag bits that stored hotkeys were recorded with. A backend whose system speaks another
// (X11 key codes and masks) translates at its edge, so stored documents stay portable.
namespace KeyFlags {
inline constexpr uint64_t capsLock = 0x10000;
inline constexpr uint64_t shift = 0x20000;
inline constexpr uint64_t control = 0x40000;
inline constexpr uint64_t option = 0x80000;
inline constexpr uint64_t command = 0x100000;
inline constexpr uint64_t numericPad = 0x200000;
inline constexpr uint64_t help = 0x400000;
inline constexpr uint64_t secondaryFn = 0x800000;
// The bits that make two strokes different hotkeys; all others are ignored when matching.
inline constexpr uint64_t modifierMask = 0x1F0000;
}  // namespace KeyFlags

namespace KeyCodes {
inline constexpr int64_t a = 0;
inline constexpr int64_t v = 9;
inline constexpr int64_t k = 40;
inline constexpr int64_t returnKey = 36;
inline constexpr int64_t tab = 48;
inline constexpr int64_t space = 49;
inline constexpr int64_t deleteKey = 51;
inline constexpr int64_t escape = 53;
inline constexpr int64_t command = 55;
inline constexpr int64_t shift = 56;
inline constexpr int64_t capsLock = 57;
inline constexpr int64_t option = 58;
inline constexpr int64_t control = 59;
inline constexpr int64_t function = 63;
inline constexpr int64_t f5 = 96;
}  // namespace KeyCodes

// The flag bit a modifier key sets while held (0 for any other key).
uint64_t modifierFlagOfKey(int64_t keyCode);
// The key that sets a modifier flag bit (-1 when the bit is no modifier key's).
int64_t keyOfModifierFlag(uint64_t flag);

enum class KeyEventType { keyDown, keyUp, flagsChanged };

struct KeyEvent {
    KeyEventType type = KeyEventType::keyDown;
    int64_t keyCode = 0;
    uint64_t flags = 0;
    // A key down the keyboard repeats while the key stays held.
    bool isAutorepeat = false;
    // Posted by a program (this one included) rather than typed on a keyboard.
    bool isSynthetic = false;
    bool operator==(const KeyEvent&) const = default;
};

const char* toString(KeyEventType type);
// "keyDown 40 flags=0x100000", plus " autorepeat" and " synthetic" when set.
std::string describe(const KeyEvent& event);

}  // namespace orvex
