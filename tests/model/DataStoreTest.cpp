/*
 * Exercises the in-memory document model without any file or JSON. The tests build small stores by
 * hand, then check how identifiers are handed out, how the main menu is created on demand, what
 * counts as an empty store, and how lookups treat duplicates and misses. The last two tests cover
 * value helpers that need no store: the stroke list of a hotkey and the merging of creator notes.
 */
#include <gtest/gtest.h>

#include <limits>

#include "model/DataStore.h"

namespace orvex {
namespace {

TEST(DataStoreTest, EnsureMainMenuCreatesOneMenuOnce) {
    DataStore store;
    // The new menu takes its id from the menu counter: 4 is handed out and the counter moves to 5.
    // The second call must find that menu and leave both the list and the counter alone.
    store.nextIDs.menus = 4;
    EntityID id = store.ensureMainMenu();
    EXPECT_EQ(id, 4u);
    EXPECT_EQ(store.ensureMainMenu(), id);
    ASSERT_EQ(store.menus.size(), 1u);
    EXPECT_TRUE(store.menus[0].isMainMenu);
    EXPECT_EQ(store.menus[0].name, "Main Menu");
    EXPECT_EQ(store.nextIDs.menus, 5u);
}

TEST(DataStoreTest, EnsureMainMenuKeepsAnExistingMainMenu) {
    DataStore store;
    // Menu 2 lacks the flag and is passed over. Both 7 and 9 carry it, and the first in list order
    // wins.
    store.menus = {OXMenu{.id = 2, .name = "Tools"}, OXMenu{.id = 7, .isMainMenu = true},
                   OXMenu{.id = 9, .isMainMenu = true}};
    EXPECT_EQ(store.ensureMainMenu(), 7u);
    EXPECT_EQ(store.menus.size(), 3u);
}

TEST(DataStoreTest, TakeNextIDAdvancesEachKindOnItsOwnAndSkipsUsedValues) {
    DataStore store;
    EXPECT_EQ(store.takeNextID(EntityKind::action), 1u);
    EXPECT_EQ(store.takeNextID(EntityKind::action), 2u);
    EXPECT_EQ(store.takeNextID(EntityKind::shortcut), 1u);

    // A counter that fell behind its entities never hands out a taken identifier.
    store.launchers = {Launcher{.id = 1}, Launcher{.id = 2}, Launcher{.id = 4}};
    // The counter still stands at 1. Ids 1 and 2 are taken, so 3 comes out; next 4 is taken, so 5
    // comes out and the counter rests at 6.
    EXPECT_EQ(store.takeNextID(EntityKind::launcher), 3u);
    EXPECT_EQ(store.takeNextID(EntityKind::launcher), 5u);
    EXPECT_EQ(store.nextIDs.launchers, 6u);
}

TEST(DataStoreTest, TakeNextIDThrowsWhenTheCounterIsAtTheLargestValue) {
    DataStore store;
    // The store holds no palettes, so the exception depends on the counter alone, not on a clash
    // with a used id.
    store.nextIDs.palettes = std::numeric_limits<EntityID>::max();
    EXPECT_THROW(store.takeNextID(EntityKind::palette), IdentifierSpaceExhausted);
}

TEST(DataStoreTest, EmptinessAndContentPredicates) {
    DataStore fresh;
    // A main menu without items does not make a store count as filled, but a single separator in
    // it does.
    fresh.ensureMainMenu();
    EXPECT_TRUE(fresh.isEffectivelyEmpty());
    EXPECT_FALSE(fresh.hasShortcutsOrActions());

    DataStore withMenuItem = fresh;
    withMenuItem.menus[0].items.push_back(MenuItem{.kind = MenuItemKind::separator});
    EXPECT_FALSE(withMenuItem.isEffectivelyEmpty());

    DataStore withContext;
    withContext.contexts.push_back(Context{.id = 1});
    EXPECT_FALSE(withContext.isEffectivelyEmpty());
    EXPECT_FALSE(withContext.hasShortcutsOrActions());

    DataStore withAction;
    withAction.actions.push_back(Action{.id = 1});
    EXPECT_TRUE(withAction.hasShortcutsOrActions());
    EXPECT_FALSE(withAction.isEffectivelyEmpty());
}

TEST(DataStoreTest, LookupsReturnTheFirstMatchOrNothing) {
    DataStore store;
    store.actions = {Action{.id = 3, .name = "first"}, Action{.id = 3, .name = "second"}};
    store.shortcuts = {Shortcut{.id = 8, .name = "s"}};
    store.contexts = {Context{.id = 2}};
    store.launchers = {Launcher{.id = 5}};
    ASSERT_NE(store.action(3), nullptr);
    EXPECT_EQ(store.action(3)->name, "first");
    EXPECT_EQ(store.shortcut(8)->name, "s");
    EXPECT_NE(store.context(2), nullptr);
    EXPECT_NE(store.launcher(5), nullptr);
    EXPECT_EQ(store.action(4), nullptr);
    // Id 3 belongs to actions only; each kind is searched in its own list.
    EXPECT_EQ(store.shortcut(3), nullptr);
    EXPECT_EQ(std::as_const(store).launcher(6), nullptr);
}

TEST(DataStoreTest, AllStrokesListsFirstSecondAndSequenceStrokes) {
    HotkeyTrigger single{.keycode = 96};
    EXPECT_EQ(single.allStrokes(), (std::vector<HotkeyStroke>{{96, 0}}));

    // Key code 0 is a real key, so a second stroke set to 0 must be listed, with modifiers 0 when
    // none are given. Strokes come out in the order they are pressed.
    HotkeyTrigger sequence{.keycode = 0x28,
                           .modifiers = 0x40000u,
                           .secondKeycode = 0,
                           .sequenceStrokes = {{0x0B, 0x20000}}};
    EXPECT_EQ(sequence.allStrokes(),
              (std::vector<HotkeyStroke>{{0x28, 0x40000u}, {0, 0}, {0x0B, 0x20000}}));

    HotkeyTrigger withSecondModifiers{
        .keycode = 1, .secondKeycode = 2, .secondModifiers = 0x100000};
    EXPECT_EQ(withSecondModifiers.allStrokes()[1], (HotkeyStroke{2, 0x100000}));
}

TEST(DataStoreTest, CreatorNoteFillsOnlyEmptyFields) {
    // Text made only of spaces counts as empty.
    ShortcutCreatorNote blank{.text = "  ", .author = "", .source = ""};
    EXPECT_TRUE(blank.isEmpty());

    ShortcutCreatorNote note{.text = "", .author = "Ada", .source = ""};
    ShortcutCreatorNote incoming{.text = "Opens mail", .author = "Bob", .source = ""};
    EXPECT_TRUE(note.fillEmptyFields(incoming));
    EXPECT_EQ(note.text, "Opens mail");
    EXPECT_EQ(note.author, "Ada");
    EXPECT_FALSE(note.isEmpty());
    // The return value tells whether anything changed: the text is already filled, the author was
    // never replaced, and the incoming source is empty, so nothing is left to copy.
    EXPECT_FALSE(note.fillEmptyFields(incoming));
    EXPECT_FALSE(note.fillEmptyFields(ShortcutCreatorNote{}));
}

}  // namespace
}  // namespace orvex
