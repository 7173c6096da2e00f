/*
 * Checks a most-recent-first history: recording puts an item at the front, a repeat moves its
 * existing entry, and the constructor's argument caps the length. Each test builds its own
 * history, so no state passes between them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/ShortcutRunHistory.h"

namespace orvex {
namespace {

using Item = ShortcutRunHistory::Item;

TEST(ShortcutRunHistoryTest, RecordingAnItemAgainMovesItToTheFrontKeepingTheOthersInOrder) {
    ShortcutRunHistory history(10);
    EXPECT_TRUE(history.isEmpty());
    for (EntityID id : {5u, 7u, 5u}) {
        history.record(Item::shortcut(id));
    }
    EXPECT_EQ(history.items(), (std::vector{Item::shortcut(5), Item::shortcut(7)}));

    // From 5, 7 the list becomes 1, 5, 7, then 2, 1, 5, 7; recording 7 lifts it from the back,
    // giving 7, 2, 1, 5.
    for (EntityID id : {1u, 2u, 7u}) {
        history.record(Item::shortcut(id));
    }
    EXPECT_EQ(history.items(), (std::vector{Item::shortcut(7), Item::shortcut(2), Item::shortcut(1),
                                            Item::shortcut(5)}));
}

TEST(ShortcutRunHistoryTest, KeepsOnlyTheMostRecentItemsUpToTheLimit) {
    ShortcutRunHistory history(10);
    // Eleven distinct ids exceed the limit by one, so recording 11 drops 1, the oldest.
    for (EntityID id = 1; id <= 11; ++id) {
        history.record(Item::shortcut(id));
    }
    // Fatal on mismatch, because front() and back() are undefined on an empty vector.
    ASSERT_EQ(history.items().size(), 10u);
    EXPECT_EQ(history.items().front(), Item::shortcut(11));
    EXPECT_EQ(history.items().back(), Item::shortcut(2));
    EXPECT_EQ(history.limit(), 10u);
}

TEST(ShortcutRunHistoryTest, AnActionAndAShortcutWithTheSameNumberAreDifferentItems) {
    ShortcutRunHistory history(10);
    history.record(Item::action(3));
    history.record(Item::shortcut(3));
    // Comparing numbers alone would merge these into one entry.
    EXPECT_EQ(history.items(), (std::vector{Item::shortcut(3), Item::action(3)}));
}

TEST(ShortcutRunHistoryTest, ItemAtAnIndexOutsideTheHistoryIsAbsent) {
    ShortcutRunHistory history(10);
    history.record(Item::action(1));
    history.record(Item::shortcut(2));
    struct Case {
        std::ptrdiff_t index;
        std::optional<Item> expected;
    };
    // With two items, -1 and 2 lie just outside either end.
    for (const Case& c : {Case{-1, std::nullopt}, Case{0, Item::shortcut(2)},
                          Case{1, Item::action(1)}, Case{2, std::nullopt}}) {
        EXPECT_EQ(history.item(c.index), c.expected) << "index " << c.index;
    }
}

}  // namespace
}  // namespace orvex
