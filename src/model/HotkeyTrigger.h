#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "model/HotkeyStroke.h"

namespace orvex {

// A keyboard launcher: a first stroke, an optional second stroke and any further strokes of a
// sequence, with the ways a press may fire (held, on release, repeating).
struct HotkeyTrigger {
    int64_t keycode = 0;
    uint64_t modifiers = 0;
    std::optional<int64_t> secondKeycode{};
    std::optional<uint64_t> secondModifiers{};
    std::vector<HotkeyStroke> sequenceStrokes{};
    double sequenceTimeout = 0.5;
    std::optional<float> holdDuration{};
    bool releaseOnly = false;
    bool repeatEnabled = false;
    std::optional<float> repeatDelay{};

    // Every stroke in the order they are typed: the first stroke, then the second stroke when
    // a second key code is set (its modifiers default to none), then the sequence strokes.
    std::vector<HotkeyStroke> allStrokes() const;
    // Whether the press of the first stroke alone fires it: one stroke, neither held nor
    // waiting for the release. Only these fire on a keyboard that reports presses alone.
    bool firesOnThePressAlone() const;

    bool operator==(const HotkeyTrigger&) const = default;
};

}  // namespace orvex
