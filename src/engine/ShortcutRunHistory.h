#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "model/EntityID.h"

namespace orvex {

// The shortcuts and actions run most recently, newest first, behind the run-last and
// run-previous control commands. Each item appears at most once, so "previous" always means a
// different item. It lives in memory only and belongs to the main thread, where runs are
// recorded.
class ShortcutRunHistory {
  public:
    // A shortcut or an action. A shortcut and an action may share a number, so the kind is part
    // of the identity.
    struct Item {
        enum class Kind { shortcut, action };

        Kind kind = Kind::shortcut;
        EntityID id = 0;

        static Item shortcut(EntityID id) { return Item{Kind::shortcut, id}; }
        static Item action(EntityID id) { return Item{Kind::action, id}; }

        bool operator==(const Item&) const = default;
    };

    explicit ShortcutRunHistory(std::size_t limit) : limit_(limit) {}

    // Makes `item` the most recent one, removing its earlier occurrence, and forgets the oldest
    // items beyond the limit.
    void record(Item item);

    // The item at `index` (0 is the most recent); nothing when there is no such item.
    std::optional<Item> item(std::ptrdiff_t index) const;

    bool isEmpty() const { return items_.empty(); }
    const std::vector<Item>& items() const { return items_; }
    std::size_t limit() const { return limit_; }

  private:
    std::vector<Item> items_;
    std::size_t limit_;
};

}  // namespace orvex
