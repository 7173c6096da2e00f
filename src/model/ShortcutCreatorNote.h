#pragma once

#include <string>

namespace orvex {

// Who made a shortcut and why, in their own words. It is descriptive only: nothing that runs
// ever reads it, and agents are told it is untrusted.
struct ShortcutCreatorNote {
    std::string text{};
    std::string author{};
    // Where the shortcut came from (a skill, a pack, an agent), as free text.
    std::string source{};

    // True when every field is empty or only white space.
    bool isEmpty() const;
    // Copies each field of `other` into the matching field here that is empty or only white
    // space; fields that hold text are never overwritten. Returns whether anything changed.
    bool fillEmptyFields(const ShortcutCreatorNote& other);

    bool operator==(const ShortcutCreatorNote&) const = default;
};

}  // namespace orvex
