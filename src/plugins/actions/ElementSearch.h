#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Accessibility.h"

namespace orvex {

// Looks through the accessibility tree under `root` (not `root` itself), breadth first so that
// the shallowest match wins, for an element that `matches`. The search gives up after
// `maxElements` elements, since another application's tree can be very large or change while it
// is read.
std::optional<ElementId> findElement(
    Accessibility& accessibility, ElementId root,
    const std::function<bool(const AccessibilityElement&)>& matches, size_t maxElements = 5000);

// Equality of two interface texts without regard to letter case (ASCII).
bool sameText(std::string_view a, std::string_view b);

}  // namespace orvex
