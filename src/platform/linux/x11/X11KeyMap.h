#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/InputSynthesizer.h"

namespace orvex::x11 {

// Translation between the document's virtual key codes and modifier flags and the X server's key
// codes and state masks. Keys are matched by physical position: an X key code is the kernel's
// evdev scan code plus 8, so a hotkey names the same key under every layout. Pure; safe from any
// thread.

// The X key code of a virtual key code; nothing for codes no PC keyboard has.
std::optional<unsigned> xKeycodeOf(int64_t virtualKeyCode);
// The virtual key code of an X key code; nothing for keys without one.
std::optional<int64_t> virtualKeyCodeOf(unsigned xKeycode);

// One key going down or up, by its X key code.
struct KeyStep {
    unsigned xKeycode;
    bool pressed;
};
// The steps that post a key event by position: a key down presses the modifier keys its
// flags hold (Shift, Control, Option, Command; not the key's own) first and leaves them held, a
// key up lets them go after the key. Empty for a flags change (modifiers are held around the keys
// they change); throws InputSynthesizerError for a key no PC keyboard has.
std::vector<KeyStep> keyStepsOf(const KeyEvent& event);

// The kernel's button code (BTN_LEFT...) of a mouse button, as Wayland and Mutter's input
// services take it.
uint32_t evdevButtonOf(MouseButton button);

// The X modifier mask of the flags: Shift, Control, Option = Mod1 (Alt), Command = Mod4 (Super),
// Caps Lock = Lock. Other flag bits have no X modifier.
unsigned xModifiersOf(uint64_t flags);
// The flags of an X state mask; Num Lock (Mod2) and the button bits are left out.
uint64_t flagsOf(unsigned xState);

// The X masks of the locks whose state never changes which hotkey a stroke is: Num Lock (Mod2)
// always, and Caps Lock (Lock) when the stroke itself does not name Caps Lock.
inline constexpr unsigned kNumLockMask = 1u << 4;   // Mod2Mask
inline constexpr unsigned kCapsLockMask = 1u << 1;  // LockMask

}  // namespace orvex::x11
