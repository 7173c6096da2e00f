#include "plugins/actions/ElementSearch.h"

#include <algorithm>
#include <cctype>
#include <deque>

namespace orvex {

std::optional<ElementId> findElement(
    Accessibility& accessibility, ElementId root,
    const std::function<bool(const AccessibilityElement&)>& matches, size_t maxElements) {
    std::deque<ElementId> waiting(1, root);
    size_t seen = 0;
    while (!waiting.empty() && seen < maxElements) {
        const ElementId current = waiting.front();
        waiting.pop_front();
        for (ElementId child : accessibility.children(current)) {
            ++seen;
            try {
                if (matches(accessibility.element(child))) {
                    return child;
                }
            } catch (const AccessibilityError& error) {
                // An element that went away while the tree was read is simply not there.
                if (error.code() != AccessibilityErrorCode::invalidElement) {
                    throw;
                }
                continue;
            }
            waiting.push_back(child);
        }
    }
    return std::nullopt;
}

bool sameText(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace orvex
