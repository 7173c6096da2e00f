#pragma once

#include <cstdint>

namespace orvex {

// One key press of a hotkey: a virtual key code and the event-flag word of the modifiers held
// with it. Key codes are the document's own (see KeyCodeMap); each desktop backend translates.
struct HotkeyStroke {
    int64_t keycode = 0;
    uint64_t modifiers = 0;

    bool operator==(const HotkeyStroke&) const = default;
};

}  // namespace orvex
