/*
 * Checks the menu that buildTrayMenu() makes from a document and an engine state, with no icon,
 * bus or engine involved. Helpers flatten the nested entries into text lines, so one comparison
 * covers order, depth and the disabled state, and commandOf() goes from a label through the
 * entry's identifier to the command stored under it. Identifiers come from a TrayEntryIDs: build()
 * uses a new one per call, while the last test passes the same one to three builds to see which
 * identifiers last.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/TrayMenuModel.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;

// The menu as a reader sees it: one line per entry, submenus indented under their title,
// disabled entries in brackets, separators as "---".
void render(const std::vector<StatusMenuEntry>& entries, const std::string& indent,
            std::vector<std::string>& lines) {
    for (const StatusMenuEntry& entry : entries) {
        // A separator is done here, so any label or children it had would not show in the lines.
        if (entry.isSeparator) {
            lines.push_back(indent + "---");
            continue;
        }
        // The " >" depends on the children alone, not on what the entry was made from: a menu with
        // nothing in it appears as "[Empty]", disabled and without the mark.
        lines.push_back(indent + (entry.enabled ? entry.label : "[" + entry.label + "]") +
                        (entry.children.empty() ? "" : " >"));
        // Two more spaces per level, so an entry two levels down starts with four.
        render(entry.children, indent + "  ", lines);
    }
}

std::vector<std::string> lines(const TrayMenu& tray) {
    std::vector<std::string> out;
    render(tray.content.menu, "", out);
    return out;
}

const StatusMenuEntry* entryLabelled(const std::vector<StatusMenuEntry>& entries,
                                     const std::string& label) {
    // Goes depth first and returns the first match, so for a label that occurs several times, such
    // as "Beep", the topmost one in the drawn menu is found. The pointer leads into the given list
    // and is good only as long as that list is unchanged.
    for (const StatusMenuEntry& entry : entries) {
        if (entry.label == label) {
            return &entry;
        }
        if (const StatusMenuEntry* inner = entryLabelled(entry.children, label)) {
            return inner;
        }
    }
    return nullptr;
}

// Looks at every level, so a false result means that the identifier is nowhere in the tray,
// submenus included.
bool hasEntry(const std::vector<StatusMenuEntry>& entries, int32_t id) {
    for (const StatusMenuEntry& entry : entries) {
        if (entry.id == id || hasEntry(entry.children, id)) {
            return true;
        }
    }
    return false;
}

// An empty result means either that no entry has the label or that the entry has no command, as
// with a submenu's title or a disabled heading.
std::optional<TrayCommand> commandOf(const TrayMenu& tray, const std::string& label) {
    const StatusMenuEntry* entry = entryLabelled(tray.content.menu, label);
    if (!entry) {
        return std::nullopt;
    }
    const auto found = tray.commands.find(entry->id);
    return found == tray.commands.end() ? std::nullopt : std::optional(found->second);
}

// The tray of a document shown for the first time.
TrayMenu build(const DataStore& document, const TrayEngineState& state) {
    // A new set of identifiers for each call, so two trays built this way share nothing through
    // it.
    TrayEntryIDs ids;
    return buildTrayMenu(document, state, ids);
}

// A document with a main menu and two more: "Tools" opens "Text" from inside, and "Text" opens
// "Tools" back, which the tray must not follow round.
class TrayMenuModelTest : public ::testing::Test {
  protected:
    // The main menu holds the special cases: a hidden item, a separator with a label, an action
    // without a name (8) and an item whose target 99 is not in the document. Tools and Text point
    // at each other, and Empty has no items.
    TrayMenuModelTest() {
        document.shortcuts = {Shortcut{.id = 1, .name = "Open_Mail"},
                              Shortcut{.id = 2, .name = "Greet"}};
        document.actions = {Action{.id = 7, .name = "Beep"}, Action{.id = 8, .name = ""}};
        OXMenu main{.id = 1, .name = "Main", .isMainMenu = true};
        main.items = {
            {.kind = MenuItemKind::shortcut, .targetID = 1},
            {.kind = MenuItemKind::shortcut, .isShown = false, .targetID = 2},
            {.kind = MenuItemKind::separator, .separatorLabel = "Sounds"},
            {.kind = MenuItemKind::action, .targetID = 7},
            {.kind = MenuItemKind::action, .targetID = 8},
            {.kind = MenuItemKind::shortcut, .targetID = 99},
        };
        OXMenu tools{.id = 2, .name = "Tools"};
        tools.items = {{.kind = MenuItemKind::shortcut, .targetID = 2},
                       {.kind = MenuItemKind::submenu, .targetID = 3}};
        OXMenu text{.id = 3, .name = "Text"};
        text.items = {{.kind = MenuItemKind::action, .targetID = 7},
                      {.kind = MenuItemKind::separator},
                      {.kind = MenuItemKind::submenu, .targetID = 2}};
        OXMenu empty{.id = 4, .name = "Empty"};
        // The main menu need not come first in the document: it still leads the tray.
        document.menus = {tools, main, text, empty};
    }

    DataStore document;
};

TEST_F(TrayMenuModelTest, ShowsTheMainMenuThenTheOtherMenusAsSubmenusAroundTheEngineEntries) {
    const TrayMenu tray = build(document, {.isRunning = true});
    // The hidden "Greet" and the item for 99 leave no line. The labelled separator becomes two
    // lines, "---" and "[Sounds]", and the nameless action is shown as "Action". Tools opens Text,
    // but the Tools inside that Text is left out, which ends the circle; the separator before it
    // stays. Text, drawn from the top, goes through the same steps the other way round.
    EXPECT_THAT(lines(tray),
                ElementsAre("[Engine running]", "Stop engine", "---", "Open_Mail", "---",
                            "[Sounds]", "Beep", "Action", "Tools >", "  Greet", "  Text >",
                            "    Beep", "    ---", "Text >", "  Beep", "  ---", "  Tools >",
                            "    Greet", "[Empty]", "---", "Open log", "Edit shortcuts"));
    EXPECT_EQ(tray.content.urgency, StatusIconUrgency::normal);
}

TEST_F(TrayMenuModelTest, EachEntryRunsWhatItsItemPointsAt) {
    const TrayMenu tray = build(document, {.isRunning = true});
    EXPECT_EQ(commandOf(tray, "Open_Mail"), (TrayCommand{TrayCommand::Kind::runShortcut, 1}));
    // "Greet" is hidden in the main menu, so the entry found here is the one inside Tools.
    EXPECT_EQ(commandOf(tray, "Greet"), (TrayCommand{TrayCommand::Kind::runShortcut, 2}));
    EXPECT_EQ(commandOf(tray, "Beep"), (TrayCommand{TrayCommand::Kind::runAction, 7}));
    EXPECT_EQ(commandOf(tray, "Stop engine"), TrayCommand{TrayCommand::Kind::stopEngine});
    EXPECT_EQ(commandOf(tray, "Open log"), TrayCommand{TrayCommand::Kind::openLog});
    EXPECT_EQ(commandOf(tray, "Edit shortcuts"), TrayCommand{TrayCommand::Kind::editShortcuts});
    // The title of a submenu and the heading of a separator are there to be seen, not chosen, so
    // no command belongs to them.
    EXPECT_EQ(commandOf(tray, "Tools"), std::nullopt);
    EXPECT_EQ(commandOf(tray, "Sounds"), std::nullopt);
}

TEST_F(TrayMenuModelTest, TellsTheEngineStateAndTheLastFailure) {
    struct Case {
        TrayEngineState state;
        std::vector<std::string> head;
        StatusIconUrgency urgency;
    };
    const std::vector<Case> cases = {
        {{.isRunning = false}, {"[Engine stopped]", "Start engine"}, StatusIconUrgency::normal},
        {{.isRunning = true, .trouble = "no keyboard"},
         {"[Engine running, hotkeys off: no keyboard]", "Stop engine"},
         StatusIconUrgency::attention},
    };
    // An empty document leaves only the engine's own entries, with a single separator between the
    // two groups.
    for (const Case& each : cases) {
        const TrayMenu tray = build(DataStore(), each.state);
        EXPECT_THAT(lines(tray),
                    ElementsAre(each.head[0], each.head[1], "---", "Open log", "Edit shortcuts"));
        EXPECT_EQ(tray.content.urgency, each.urgency);
        // The tool tip is the first line without its brackets: "[Engine stopped]" has 16
        // characters, and substr(1, 14) leaves "Engine stopped".
        EXPECT_EQ(tray.content.toolTip, each.head[0].substr(1, each.head[0].size() - 2));
    }
    struct Failure {
        std::string reason;
        std::string shown;
    };
    // A reason is cut at its first line break, and also when it is too long; either cut is marked
    // with "…". The third case puts an "é", two bytes in UTF-8, right after 99 one-byte letters:
    // the shown text ends with the 99 letters and keeps no half of the "é".
    const std::vector<Failure> failures = {
        {"no such app", "[Last failure: Greet: no such app]"},
        {"exit 2\nTraceback: ...", "[Last failure: Greet: exit 2…]"},
        {std::string(99, 'x') + "é and more",
         "[Last failure: Greet: " + std::string(99, 'x') + "…]"},
    };
    for (const Failure& each : failures) {
        const TrayMenu failed = build(
            DataStore(),
            {.isRunning = true, .lastFailedShortcut = "Greet", .lastFailureReason = each.reason});
        // The failure stands below the separator, directly above "Open log", and adds no separator
        // of its own.
        EXPECT_THAT(lines(failed), ElementsAre("[Engine running]", "Stop engine", "---", each.shown,
                                               "Open log", "Edit shortcuts"));
    }
}

TEST_F(TrayMenuModelTest, TheEngineEntriesKeepTheirIdentifiersWhenTheDocumentChanges) {
    const TrayMenu before = build(DataStore(), {.isRunning = true});
    const TrayMenu after = build(document, {.isRunning = true});
    // The two trays come from separate TrayEntryIDs, so equal identifiers here cannot come from a
    // shared memory of earlier builds.
    for (const std::string label : {"Stop engine", "Open log", "Edit shortcuts"}) {
        EXPECT_EQ(entryLabelled(before.content.menu, label)->id,
                  entryLabelled(after.content.menu, label)->id)
            << label;
    }
}

// Eight menus, each opening the next one ten times: shown in full they would make a hundred
// million entries.
TEST(TrayMenuModelLimitTest, MenusThatOpenEachOtherManyTimesOverStayWithinBounds) {
    DataStore document;
    for (EntityID id = 1; id <= 8; ++id) {
        OXMenu menu{.id = id, .name = "Level " + std::to_string(id), .isMainMenu = id == 1};
        // Menu 8 points at a menu 9 that does not exist, so the chain ends there instead of
        // turning back to the start.
        menu.items.assign(10, MenuItem{.kind = MenuItemKind::submenu, .targetID = id + 1});
        document.menus.push_back(menu);
    }
    const TrayMenu tray = build(document, {.isRunning = true});
    size_t count = 0;
    // The lambda calls itself, which needs a variable whose type is already known: with auto it
    // could not be named inside its own initialiser.
    const std::function<void(const std::vector<StatusMenuEntry>&)> countAll =
        [&](const std::vector<StatusMenuEntry>& entries) {
            for (const StatusMenuEntry& entry : entries) {
                ++count;
                countAll(entry.children);
            }
        };
    countAll(tray.content.menu);
    // Counts the entries of all levels together, the engine's own among them, so the limit has to
    // hold for the whole tree and not for each menu.
    EXPECT_LT(count, 2100u);
    // The limit may drop entries of the document's menus, but the engine's last entries must still
    // follow them.
    EXPECT_EQ(tray.content.menu.back().label, "Edit shortcuts");
}

TEST_F(TrayMenuModelTest, AnEntryKeepsItsIdentifierThroughEditsAndAGoneEntrysIsNeverReused) {
    // One set serves all three builds. It is what carries an entry's identifier from one tray to
    // the next.
    TrayEntryIDs ids;
    const TrayMenu before = buildTrayMenu(document, {.isRunning = true}, ids);
    const int32_t mail = entryLabelled(before.content.menu, "Open_Mail")->id;
    const int32_t beep = entryLabelled(before.content.menu, "Beep")->id;
    // "Greet" comes in first: "Beep" moves down but stays the entry it was.
    OXMenu& main = document.menus[1];
    // The main menu is second in the document's list, hence index 1 above. After this insert the
    // items begin with Greet, Open_Mail, so the erase at begin() + 1 further down removes
    // Open_Mail.
    main.items.insert(main.items.begin(), {.kind = MenuItemKind::shortcut, .targetID = 2});
    const TrayMenu inserted = buildTrayMenu(document, {.isRunning = true}, ids);
    EXPECT_EQ(entryLabelled(inserted.content.menu, "Beep")->id, beep);
    // "Open_Mail" goes: nothing else answers to its identifier.
    main.items.erase(main.items.begin() + 1);
    const TrayMenu removed = buildTrayMenu(document, {.isRunning = true}, ids);
    EXPECT_EQ(entryLabelled(removed.content.menu, "Beep")->id, beep);
    // The whole tree is searched for the old number, because a new entry that took it over could
    // be anywhere.
    EXPECT_FALSE(hasEntry(removed.content.menu, mail));
}

}  // namespace
}  // namespace orvex
