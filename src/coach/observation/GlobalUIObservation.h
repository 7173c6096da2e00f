#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "platform/Geometry.h"

namespace orvex {

// One interface element of any application, as the coach saw it under the pointer or with the
// keyboard focus. A plain value: the observation centre replaces it on every poll, and the coach's
// providers, the verbal guide and the agent read copies.
struct GlobalUIObservation {
    enum class Source { pointer, focusedElement };

    Source source = Source::pointer;
    WallTime timestamp{};
    Point pointerLocation{};
    std::string appName;
    std::optional<std::string> bundleIdentifier;
    std::string role;  // "AXButton"
    std::optional<std::string> subrole;
    std::optional<std::string> title;
    std::optional<std::string> elementDescription;
    std::optional<std::string> value;
    std::optional<std::string> identifier;
    std::optional<std::string> help;
    std::optional<std::string> windowTitle;
    // Labels of the element and up to five ancestors, outermost first.
    std::vector<std::string> path;
    std::optional<Rect> frame;

    bool operator==(const GlobalUIObservation&) const = default;

    // "pointer" or "keyboard focus", as the coach's texts name the source.
    std::string sourceLabel() const;
    std::string roleLabel() const;
    // The first non-empty of title, description, value and help, else the readable role.
    std::string displayTitle() const;
    // "Pointer is over Save in TextEdit."
    std::string shortSummary() const;
    std::vector<std::string> detailLines() const;
    std::string joinedPath(std::string_view separator) const;

    // What makes two observations the same element for the verbal guide. The help text, frame,
    // pointer position and time are left out so that only a real change of element (or of its
    // value, as when the user types into a field) starts a new dwell.
    std::string verbalElementFingerprint() const;
    // The sentence spoken about the element.
    std::string verbalNarrationText() const;
};

// "AXMenuItem" reads as "Menu Item": the leading "AX" goes and a blank comes before every
// upper-case letter that follows a lower-case one. A role that only AT-SPI names
// ("AT-SPI:date editor") reads as its words capitalised ("Date Editor").
std::string humanizeAXName(std::string_view name);

}  // namespace orvex
