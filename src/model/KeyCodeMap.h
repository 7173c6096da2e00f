#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// Modifier bits of the event-flag word that hotkeys compare; every other bit (Fn, numeric pad,
// device bits) is ignored when strokes are matched.
inline constexpr uint64_t kModifierCapsLock = 0x10000;
inline constexpr uint64_t kModifierShift = 0x20000;
inline constexpr uint64_t kModifierControl = 0x40000;
inline constexpr uint64_t kModifierOption = 0x80000;
inline constexpr uint64_t kModifierCommand = 0x100000;
inline constexpr uint64_t kModifierMask = 0x1F0000;

// Virtual key codes are 16-bit; a document or request naming any other is refused.
inline constexpr int64_t kMaxKeyCode = 0xFFFF;

// Names of the document's virtual key codes. Letters, digits and punctuation sit where they
// are on an ANSI keyboard (0 is A, 1 is S), 0x31 is Space and 96 is F5; desktop backends
// translate their own key codes to and from these, so one document works on every desktop.
class KeyCodeMap {
  public:
    // The key's name: an upper-case letter for letter keys ("S"), the character for digit and
    // punctuation keys ("5", ";"), a word or glyph for the others ("F5", "Space", "↩"), and
    // "Key " followed by the decimal code for codes without a name.
    static std::string keyName(int64_t keycode);
    // The modifiers as glyphs in the order ⇪⌃⌥⇧⌘, followed by the key's name ("⌃⌥⇧S"); the
    // coach's notation.
    static std::string displayString(int64_t keycode, uint64_t modifiers);
    // The key as Linux desktops write it: "Return", "Backspace", "Super", "Page Up"; the other
    // keys as keyName() names them.
    static std::string linuxKeyName(int64_t keycode);
    // The stroke as Linux users write it, for logs, command output and tool answers: the
    // modifiers in the order Caps Lock, Ctrl, Alt, Shift, Super (Command is the Super key and
    // Option is Alt), each followed by "+", then linuxKeyName() ("Ctrl+Alt+Shift+Super+G").
    static std::string chordText(int64_t keycode, uint64_t modifiers);
    // The key code whose name is `name` (letters in either case), by keyName() or
    // linuxKeyName(), or nothing.
    static std::optional<int64_t> keyCode(std::string_view name);
};

}  // namespace orvex
