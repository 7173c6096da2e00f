#include "model/HotkeyTrigger.h"

namespace orvex {

std::vector<HotkeyStroke> HotkeyTrigger::allStrokes() const {
    std::vector<HotkeyStroke> strokes;
    strokes.reserve(2 + sequenceStrokes.size());
    strokes.push_back({keycode, modifiers});
    if (secondKeycode) {
        strokes.push_back({*secondKeycode, secondModifiers.value_or(0)});
    }
    strokes.insert(strokes.end(), sequenceStrokes.begin(), sequenceStrokes.end());
    return strokes;
}

bool HotkeyTrigger::firesOnThePressAlone() const {
    const bool held = holdDuration && *holdDuration > 0;
    return !secondKeycode && sequenceStrokes.empty() && !held && !releaseOnly;
}

}  // namespace orvex
