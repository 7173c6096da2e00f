#pragma once

#include <cstdint>

#include "platform/KeyEvent.h"

namespace orvex::desktop_chords {

// The clipboard's key combinations as applications on this desktop understand them: Control with
// C or V (the key codes are the document's, where 8 is C and 9 is V).
struct Chord {
    int64_t keyCode;
    uint64_t flags;
};
inline constexpr Chord copy{8, KeyFlags::control};
inline constexpr Chord paste{KeyCodes::v, KeyFlags::control};

}  // namespace orvex::desktop_chords
