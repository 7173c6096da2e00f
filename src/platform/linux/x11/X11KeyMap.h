#pragma once

#include <cstdint>
#include <optional>

namespace orvex::x11 {

// Translation between the document's virtual key codes and modifier flags and the X server's key
// codes and state masks. Keys are matched by physical position: an X key code is the kernel's
// evdev scan code plus 8, so a hotkey names the same key under every layout. Pure; safe from any
// thread.

// The X key code of a virtual key code; nothing for codes no PC keyboard has.
std::optional<unsigned> xKeycodeOf(int64_t virtualKeyCode);
// The virtual key code of an X key code; nothing for keys without one.
std::optional<int64_t> virtualKeyCodeOf(unsigned xKeycode);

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
