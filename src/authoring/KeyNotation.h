#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/HotkeyStroke.h"

namespace orvex::readable {

// Keys as people write them: strokes as Linux desktops name them ("Ctrl+Alt+G"), joined by
// " then " for a sequence, and "hold ... 1s" for a press held that long: "Super+Space then M",
// "hold Ctrl+Alt+H 1s".
struct KeyNotation {
    std::vector<HotkeyStroke> strokes;
    std::optional<float> holdDuration;
};

std::string keyNotationText(const KeyNotation& keys);
// The notation of `text`, or why it is not one.
struct KeyNotationReading {
    std::optional<KeyNotation> keys;
    std::string problem;
};
KeyNotationReading readKeyNotation(const std::string& text);

}  // namespace orvex::readable
