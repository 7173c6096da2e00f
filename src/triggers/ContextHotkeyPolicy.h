#pragma once

#include <cstdint>
#include <set>
#include <vector>

#include "model/Context.h"

namespace orvex {

// Which hotkeys the active contexts switch off: all of them, or single key combinations. A value
// that the engine rebuilds on the main thread after every evaluation of the active contexts and
// that its hotkey handler consults first for every key event.
struct ContextHotkeyPolicy {
    bool suppressAllHotkeys = false;
    // Each combination is the key code OR-ed with the modifier bits of KeyFlags::modifierMask.
    std::set<int64_t> suppressedCombos{};

    // The policy of the given contexts (the active ones, in stored order).
    static ContextHotkeyPolicy compute(const std::vector<Context>& contexts);

    bool shouldBlockHotkey(int64_t keycode, uint64_t modifiers) const;

    bool operator==(const ContextHotkeyPolicy&) const = default;
};

}  // namespace orvex
