#include "engine/ShortcutRunHistory.h"

#include <algorithm>

namespace orvex {

void ShortcutRunHistory::record(Item item) {
    std::erase(items_, item);
    items_.insert(items_.begin(), item);
    if (items_.size() > limit_) {
        items_.resize(limit_);
    }
}

std::optional<ShortcutRunHistory::Item> ShortcutRunHistory::item(std::ptrdiff_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= items_.size()) {
        return std::nullopt;
    }
    return items_[static_cast<std::size_t>(index)];
}

}  // namespace orvex
