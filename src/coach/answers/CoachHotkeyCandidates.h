#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "model/DataStore.h"

namespace orvex {

// A hotkey the coach may propose: a virtual key code and the modifier bits.
struct HotkeyChoice {
    int64_t keycode = 0;
    uint64_t modifiers = 0;

    // "⌃⌥⇧S".
    std::string displayText() const;

    bool operator==(const HotkeyChoice&) const = default;
};

// Control + Option + Shift: the only modifiers the coach proposes. Command stays free because
// applications' own shortcuts use it.
inline constexpr uint64_t kCoachHotkeyModifiers = 0xE0000;

// The virtual key code of each letter key, by upper-case letter, built once from the key names.
const std::map<char, int64_t>& coachLetterKeyTable();

// Up to `limit` free Control+Option+Shift letter hotkeys for an application, best first: the
// letters of its name in order, then the rest of the alphabet, passing over letters that a
// hotkey launcher of `store` already binds with exactly those modifiers.
std::vector<HotkeyChoice> hotkeyCandidates(std::string_view displayName, const DataStore& store,
                                           std::size_t limit);

}  // namespace orvex
