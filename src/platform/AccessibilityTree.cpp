#include "platform/AccessibilityTree.h"

#include <functional>

namespace orvex {

std::vector<AccessibilityTreeNode> accessibilityTree(Accessibility& accessibility, ElementId root,
                                                     size_t maxDepth, size_t maxChildren,
                                                     size_t maxNodes) {
    if (auto* reader = dynamic_cast<AccessibilityTreeReader*>(&accessibility)) {
        return reader->tree(root, maxDepth, maxChildren, maxNodes);
    }
    return accessibilityTreeByElement(accessibility, root, maxDepth, maxChildren, maxNodes);
}

std::vector<AccessibilityTreeNode> accessibilityTreeByElement(Accessibility& accessibility,
                                                              ElementId root, size_t maxDepth,
                                                              size_t maxChildren, size_t maxNodes) {
    std::vector<AccessibilityTreeNode> nodes;
    std::function<void(ElementId, size_t)> visit = [&](ElementId id, size_t depth) {
        if (!nodes.empty() && nodes.size() >= maxNodes) {
            return;
        }
        nodes.push_back({accessibility.element(id), depth});
        if (depth >= maxDepth) {
            return;
        }
        std::vector<ElementId> below = accessibility.children(id);
        if (below.size() > maxChildren) {
            below.resize(maxChildren);
        }
        for (const ElementId child : below) {
            visit(child, depth + 1);
        }
    };
    visit(root, 0);
    return nodes;
}

std::optional<ElementId> menuItemAtPath(Accessibility& accessibility, int32_t pid,
                                        const std::vector<std::string>& path) {
    std::optional<ElementId> current = accessibility.menuBar(pid);
    for (const std::string& title : path) {
        if (!current) {
            return std::nullopt;
        }
        // Toolkits put a submenu either right under its item or in a menu element between them.
        std::optional<ElementId> next;
        std::vector<ElementId> candidates = accessibility.children(*current);
        for (size_t index = 0; index < candidates.size() && !next; ++index) {
            const AccessibilityElement child = accessibility.element(candidates[index]);
            if (child.title == title) {
                next = child.id;
            } else if (child.role == "AXMenu" && !child.title) {
                const std::vector<ElementId> items = accessibility.children(child.id);
                candidates.insert(candidates.end(), items.begin(), items.end());
            }
        }
        current = next;
    }
    return path.empty() ? std::nullopt : current;
}

}  // namespace orvex
