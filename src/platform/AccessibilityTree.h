#pragma once

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/Accessibility.h"

namespace orvex {

// One element of a subtree read at once, with how far below the subtree's root it lies (0 for
// the root itself).
struct AccessibilityTreeNode {
    AccessibilityElement element{};
    size_t depth = 0;
    bool operator==(const AccessibilityTreeNode&) const = default;
};

// What a backend offers when it can read a whole subtree in bulk instead of element by element.
// Its nodes carry the role, title, description, frame, states and child count; values and
// actions come from element().
class AccessibilityTreeReader {
  public:
    virtual ~AccessibilityTreeReader() = default;
    virtual std::vector<AccessibilityTreeNode> tree(ElementId root, size_t maxDepth,
                                                    size_t maxChildren, size_t maxNodes) = 0;
};

// The element and its descendants in depth-first order, down to `maxDepth` levels below it, at
// most `maxChildren` children of each element and `maxNodes` elements in all (the root always
// counts): in bulk when the backend can, else element by element. Where the budget runs out, the
// elements listed keep their child counts, so that a reader sees what was left out.
std::vector<AccessibilityTreeNode> accessibilityTree(
    Accessibility& accessibility, ElementId root, size_t maxDepth, size_t maxChildren,
    size_t maxNodes = std::numeric_limits<size_t>::max());

// The same, element by element, whatever the backend.
std::vector<AccessibilityTreeNode> accessibilityTreeByElement(
    Accessibility& accessibility, ElementId root, size_t maxDepth, size_t maxChildren,
    size_t maxNodes = std::numeric_limits<size_t>::max());

// The menu item reached from the application's menu bar by following titles ("File", "Open
// Recent", "Report.txt"), or nothing when a title along the way matches no child.
std::optional<ElementId> menuItemAtPath(Accessibility& accessibility, int32_t pid,
                                        const std::vector<std::string>& path);

}  // namespace orvex
