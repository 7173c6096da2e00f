#pragma once

#include <string>
#include <vector>

namespace orvex {

// A described element of the application's own interface (a button of the editor, a whole area
// of a window) that the pointer can rest on. Identifiers of whole areas begin with "area.".
struct PointerHelpTarget {
    std::string identifier;
    std::string title;
    std::string summary;
    std::vector<std::string> details;
    // The question a user would ask the coach about it.
    std::string coachPrompt;

    bool operator==(const PointerHelpTarget&) const = default;
};

// What the pointer is on now (`current`) or was on a moment ago (`recent`).
struct PointerHelpFocus {
    enum class State { current, recent };

    PointerHelpTarget target;
    State state = State::current;

    bool operator==(const PointerHelpFocus&) const = default;
};

}  // namespace orvex
