/*
 * Checks how ImportExport moves entities between export text and a store, all in memory and at a
 * fixed time. A test builds a bundle with the make helpers and sends it through a preview, an
 * import or an install of missing shortcuts. An import gives each entity a new identifier from the
 * store's nextIDs counters and rewrites the references between imported entities to match;
 * references to what the bundle lacks are dropped and counted. An import that fails must leave the
 * store as it was.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>
#include <string>

#include "base/DateFormats.h"
#include "model/DocumentCodec.h"
#include "persistence/ImportExport.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

// A fixed time in whole seconds passes through the text form of the file without loss, so dates
// can be compared exactly.
const WallTime kNow = *parseISO8601("2026-12-13T12:00:00Z");

Action makeAction(EntityID id, std::string name, std::string pluginClass = "PauseShortcut") {
    return Action{.id = id, .name = std::move(name), .pluginClass = std::move(pluginClass)};
}

Launcher makeLauncher(EntityID id) {
    Launcher launcher;
    launcher.id = id;
    launcher.name = "Launcher " + std::to_string(id);
    launcher.trigger = HotkeyTrigger{.keycode = 0x31, .modifiers = 0x100000};
    return launcher;
}

Shortcut makeShortcut(EntityID id, std::string name, std::vector<EntityID> actions,
                      std::vector<EntityID> launchers = {}, std::vector<EntityID> contexts = {}) {
    Shortcut shortcut;
    shortcut.id = id;
    shortcut.name = std::move(name);
    for (EntityID action : actions) {
        // Each step gets settings beyond its number, so a remapping that built a fresh reference
        // instead of changing the id would be seen to lose them.
        shortcut.actions.push_back(ActionReference{
            .id = action, .isEnabled = false, .repeat = StepRepeat{.count = 3, .delay = 0.5f}});
    }
    for (EntityID launcher : launchers) {
        shortcut.launchers.push_back(LauncherReference{.id = launcher});
    }
    for (EntityID context : contexts) {
        shortcut.contexts.push_back(ContextReference{.id = context});
    }
    return shortcut;
}

// A bundle of two actions, a launcher, a context and a shortcut using action 2, launcher 5,
// context 7 and context 99, which is not in the bundle.
ExportBundle makeBundle() {
    ExportBundle bundle;
    bundle.exportDate = kNow;
    // Action 1 is used by no shortcut. A full import brings it in all the same, while an install
    // of missing shortcuts leaves it behind.
    bundle.actions = {makeAction(1, "Wait"), makeAction(2, "Shell", "CommandShortcut")};
    bundle.launchers = {makeLauncher(5)};
    bundle.contexts = {Context{.id = 7, .name = "Always"}};
    bundle.shortcuts = {makeShortcut(4, "Build", {2}, {5}, {7, 99})};
    return bundle;
}

std::vector<EntityID> idsOf(const auto& entities) {
    std::vector<EntityID> ids;
    for (const auto& entity : entities) {
        ids.push_back(entity.id);
    }
    return ids;
}

TEST(ImportExportTest, MergeAppendsUnderCounterValuesAndRemapsReferences) {
    DataStore store;
    store.actions = {makeAction(3, "Existing")};
    // The counters are set well above the highest identifier, 3, to show that new numbers come
    // from them and not from the highest in use. Actions 1 and 2 become 10 and 11 and leave the
    // counter at 12; shortcut 4 becomes 20. The counters not set here begin at 1, so launcher 5
    // and context 7 each become number 1 of their kind.
    store.nextIDs.actions = 10;
    store.nextIDs.shortcuts = 20;
    const ImportReport report =
        ImportExport::importBundle(encodeExportBundle(makeBundle()), store, kNow);

    EXPECT_THAT(idsOf(store.actions), ElementsAre(3, 10, 11));
    EXPECT_EQ(store.nextIDs.actions, 12u);
    ASSERT_EQ(store.shortcuts.size(), 1u);
    const Shortcut& imported = store.shortcuts[0];
    EXPECT_EQ(imported.id, 20u);
    EXPECT_EQ(store.nextIDs.shortcuts, 21u);
    ASSERT_EQ(imported.actions.size(), 1u);
    EXPECT_EQ(imported.actions[0].id, 11u);
    // Only the identifier changes; the step's own settings come along.
    EXPECT_FALSE(imported.actions[0].isEnabled);
    EXPECT_EQ(imported.actions[0].repeat, (StepRepeat{.count = 3, .delay = 0.5f}));
    EXPECT_EQ(imported.launchers[0].id, store.launchers[0].id);
    EXPECT_EQ(store.launchers[0].id, 1u);
    // The context the bundle does not carry is left out.
    EXPECT_THAT(idsOf(imported.contexts), ElementsAre(1));
    EXPECT_EQ(report, (ImportReport{.actionsImported = 2,
                                    .shortcutsImported = 1,
                                    .launchersImported = 1,
                                    .contextsImported = 1,
                                    .referencesLeftOut = 1}));
    EXPECT_EQ(report.totalImported(), 5);
}

TEST(ImportExportTest, ImportingTwiceDoublesEveryEntityWithReferencesToTheSecondCopies) {
    DataStore store;
    const std::string file = encodeExportBundle(makeBundle());
    ImportExport::importBundle(file, store, kNow);
    // Nothing is matched by name or content, so this run adds a full second set: action 2 became 2
    // the first time and becomes 4 now. The second shortcut must follow the numbers of its own
    // run, and the first must not be changed by it.
    ImportExport::importBundle(file, store, kNow);

    EXPECT_THAT(idsOf(store.actions), ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(idsOf(store.launchers), ElementsAre(1, 2));
    ASSERT_EQ(store.shortcuts.size(), 2u);
    EXPECT_EQ(store.shortcuts[0].actions[0].id, 2u);
    EXPECT_EQ(store.shortcuts[1].actions[0].id, 4u);
    EXPECT_EQ(store.shortcuts[1].launchers[0].id, 2u);
    EXPECT_THAT(idsOf(store.shortcuts[1].contexts), ElementsAre(2));
}

TEST(ImportExportTest, MenusAndPalettesPointAtTheImportedCopies) {
    ExportBundle bundle = makeBundle();
    OXMenu sub{.id = 8, .name = "Sub"};
    OXMenu main{.id = 3, .name = "Main", .isMainMenu = true};
    main.items = {MenuItem{.kind = MenuItemKind::action, .targetID = 1},
                  MenuItem{.kind = MenuItemKind::shortcut, .targetID = 4},
                  MenuItem{.kind = MenuItemKind::submenu, .targetID = 8},
                  MenuItem{.kind = MenuItemKind::separator, .targetID = 4},
                  MenuItem{.kind = MenuItemKind::action, .targetID = 50}};
    main.launchers = {LauncherReference{.id = 5}};
    // The main menu comes before the submenu it points at. Its item can only be rewritten if the
    // submenu's new number is already known, so numbering the menus has to come before rewriting
    // their items.
    bundle.menus = {main, sub};
    Palette palette{.id = 2, .name = "Tools"};
    palette.items = {PaletteItem{.kind = PaletteItemKind::action, .targetID = 2},
                     PaletteItem{.kind = PaletteItemKind::shortcut, .targetID = 4}};
    palette.contexts = {ContextReference{.id = 7}};
    bundle.palettes = {palette};

    DataStore store;
    // The store's own main menu takes number 1, so the imported menus become 2 and 3. The action
    // counter is set by hand below because putting an action straight into the list does not move
    // it.
    ASSERT_EQ(store.ensureMainMenu(), 1u);
    store.actions = {makeAction(1, "Mine")};
    store.nextIDs.actions = 2;
    ImportExport::merge(bundle, store);

    auto targets = [](const auto& items) {
        std::vector<EntityID> ids;
        for (const auto& item : items) {
            ids.push_back(item.targetID);
        }
        return ids;
    };
    ASSERT_EQ(store.menus.size(), 3u);
    const OXMenu& imported = store.menus[1];
    EXPECT_EQ(imported.id, 2u);
    // Action 1 -> 2, shortcut 4 -> 1, menu 8 -> 3; the separator keeps its number and the item
    // for an action the bundle does not carry is left out.
    EXPECT_THAT(targets(imported.items), ElementsAre(2, 1, 3, 4));
    EXPECT_THAT(idsOf(imported.launchers), ElementsAre(1));
    // The store keeps its one main menu.
    EXPECT_FALSE(imported.isMainMenu);
    EXPECT_TRUE(store.menus[0].isMainMenu);
    ASSERT_EQ(store.palettes.size(), 1u);
    // Bundle action 2 became 3, since action 1 took number 2 before it, and shortcut 4 became 1.
    EXPECT_THAT(targets(store.palettes[0].items), ElementsAre(3, 1));
    EXPECT_THAT(idsOf(store.palettes[0].contexts), ElementsAre(1));
}

// A shared file whose shortcut names the user's own launcher and shell-command action by number
// must not bind itself to them: what the file does not carry is left out, and said before and
// after the import.
TEST(ImportExportTest, ReferencesToWhatTheFileDoesNotCarryAreLeftOutAndCounted) {
    DataStore store;
    // The user's action and launcher have number 1, the very number the bundle refers to. Falling
    // back to a lookup in the store would find them, which is the binding this test rules out.
    store.actions = {makeAction(1, "My shell command", "CommandShortcut")};
    store.launchers = {makeLauncher(1)};
    store.shortcuts = {makeShortcut(1, "Mine", {1}, {1})};
    store.nextIDs = {.actions = 2, .shortcuts = 2, .launchers = 2};
    ExportBundle bundle;
    bundle.shortcuts = {makeShortcut(7, "Shared", {1}, {1}, {1})};
    Palette palette{.id = 1, .name = "Shared palette"};
    palette.items = {PaletteItem{.kind = PaletteItemKind::action, .targetID = 1}};
    bundle.palettes = {palette};
    const std::string file = encodeExportBundle(bundle);

    const ImportPreview preview = ImportExport::previewBundle(file);
    // One action, one launcher and one context of the shortcut plus one palette item make 4. The
    // preview works this out from the file alone, without the store.
    EXPECT_EQ(preview.referencesLeftOut, 4);
    EXPECT_EQ(preview.summary(),
              "1 shortcuts, 1 palettes; 4 references to things the file does not carry would be "
              "left out");
    const DataStore before = store;
    const ImportReport report = ImportExport::importBundle(file, store, kNow);

    ASSERT_EQ(store.shortcuts.size(), 2u);
    EXPECT_EQ(store.shortcuts[0], before.shortcuts[0]);
    EXPECT_TRUE(store.shortcuts[1].actions.empty());
    EXPECT_TRUE(store.shortcuts[1].launchers.empty());
    EXPECT_TRUE(store.shortcuts[1].contexts.empty());
    EXPECT_TRUE(store.palettes[0].items.empty());
    EXPECT_EQ(report.summary(),
              "Imported 1 shortcuts, 1 palettes; left out 4 references to things the file does "
              "not carry");
}

TEST(ImportExportTest, ExhaustedIdentifiersFailAndLeaveTheStoreUntouched) {
    // One identifier is left: the first action gets it, the second cannot, and nothing of the
    // import may remain.
    DataStore store;
    store.actions = {makeAction(1, "Mine")};
    store.nextIDs.actions = std::numeric_limits<EntityID>::max() - 1;
    const DataStore before = store;
    EXPECT_THROW(ImportExport::importBundle(encodeExportBundle(makeBundle()), store, kNow),
                 IdentifierSpaceExhausted);
    EXPECT_EQ(store, before);

    ExportBundle missing = makeBundle();
    missing.shortcuts[0].name = "Fresh";
    missing.shortcuts[0].creatorNote.author = "Ann";
    // The shortcut's own action 2 would fit into the one number left; with action 1 two are
    // needed, and the second cannot be given.
    missing.shortcuts[0].actions.push_back(ActionReference{.id = 1});
    // This name matches the bundle's second shortcut apart from case, so that one would not be
    // installed but would pass on its note. Together with the new shortcut this checks that a
    // failure leaves neither kind of change behind.
    store.shortcuts = {makeShortcut(1, "build", {})};
    const DataStore withShortcut = store;
    ExportBundle both = missing;
    both.shortcuts.push_back(makeShortcut(9, "Build", {}));
    both.shortcuts.back().creatorNote.text = "a note that must not land";
    EXPECT_THROW(ImportExport::installMissingShortcuts(both, store, true, kNow),
                 IdentifierSpaceExhausted);
    EXPECT_EQ(store, withShortcut);
}

TEST(ImportExportTest, InstallMissingShortcutsMatchesTrimmedCaseInsensitiveNames) {
    DataStore store;
    store.shortcuts = {makeShortcut(1, "open mail", {})};
    store.nextIDs.shortcuts = 2;
    ExportBundle bundle = makeBundle();
    // Trimmed and compared without case, this name equals "open mail", so the shortcut counts as
    // installed: only its note is taken over, because the installed one has none.
    Shortcut same = makeShortcut(30, " Open Mail \n", {1});
    same.creatorNote = ShortcutCreatorNote{.text = "Opens the inbox", .author = "Ann"};
    bundle.shortcuts.push_back(same);

    // With false, newly installed shortcuts arrive inactive.
    ImportReport report = ImportExport::installMissingShortcuts(bundle, store, false, kNow);
    // "Build" is missing and comes in inactive with the action, launcher and context it uses;
    // action 1 is used only by the shortcut already installed, so it stays out.
    ASSERT_EQ(store.shortcuts.size(), 2u);
    EXPECT_EQ(store.shortcuts[1].name, "Build");
    EXPECT_FALSE(store.shortcuts[1].isActive);
    ASSERT_EQ(store.actions.size(), 1u);
    EXPECT_EQ(store.actions[0].name, "Shell");
    EXPECT_EQ(store.shortcuts[0].creatorNote.text, "Opens the inbox");
    EXPECT_EQ(store.shortcuts[0].creatorNote.author, "Ann");
    // Its context 99 is not in the bundle and stays out.
    EXPECT_EQ(report, (ImportReport{.actionsImported = 1,
                                    .shortcutsImported = 1,
                                    .shortcutsUpdated = 1,
                                    .launchersImported = 1,
                                    .contextsImported = 1,
                                    .referencesLeftOut = 1}));

    // Again: nothing is missing and the notes are full, so nothing changes.
    const DataStore before = store;
    bundle.shortcuts[0].name = "BUILD";
    // Passing true now does not switch on the "Build" that came in inactive: the flag applies only
    // to shortcuts this call installs.
    report = ImportExport::installMissingShortcuts(bundle, store, true, kNow);
    EXPECT_EQ(report.totalChanged(), 0);
    EXPECT_EQ(store, before);
}

TEST(ImportExportTest, ExportedBundleIsSortedIsoDatedAndReadsBack) {
    DataStore store;
    store.actions = {makeAction(1, "Unused"), makeAction(2, "Shell", "CommandShortcut"),
                     makeAction(3, "Wait")};
    store.launchers = {makeLauncher(5), makeLauncher(6)};
    store.shortcuts = {makeShortcut(4, "Build", {3, 2}, {5}), makeShortcut(8, "Other", {1}, {6})};
    const std::string text = ImportExport::exportShortcuts({4}, store, kNow);

    const auto json = nlohmann::json::parse(text);
    EXPECT_EQ(json["version"], 3);
    EXPECT_EQ(json["exportDate"], "2026-12-13T12:00:00Z");
    // These two checks use the raw text, since parsing would hide the order of the keys and the
    // indentation by two spaces.
    EXPECT_LT(text.find("\"actions\""), text.find("\"exportDate\""));
    EXPECT_NE(text.find("\n  \"launchers\""), std::string::npos);
    // The time passed in differs from the one in the file, so getting kNow back shows that the
    // file's own date is used.
    const ExportBundle bundle = ImportExport::readBundle(text, WallTime{});
    EXPECT_EQ(bundle.exportDate, kNow);
    // Store order, not reference order; nothing the shortcut does not use.
    EXPECT_THAT(idsOf(bundle.actions), ElementsAre(2, 3));
    EXPECT_THAT(idsOf(bundle.launchers), ElementsAre(5));
    EXPECT_EQ(bundle.shortcuts, std::vector<Shortcut>{store.shortcuts[0]});
    EXPECT_TRUE(bundle.menus.empty());

    store.ensureMainMenu();
    const ExportBundle all = ImportExport::readBundle(ImportExport::exportAll(store, kNow), kNow);
    EXPECT_EQ(all.actions, store.actions);
    EXPECT_EQ(all.shortcuts, store.shortcuts);
    EXPECT_EQ(all.menus, store.menus);
}

TEST(ImportExportTest, IncompleteOrMistypedBundlesAreRejected) {
    const nlohmann::json sound = nlohmann::json::parse(encodeExportBundle(makeBundle()));
    // One change to an otherwise sound bundle: the key to alter, its new value, and the path the
    // error has to name. The path may go deeper than the key, as in shortcuts[0].id.
    struct Case {
        const char* key;
        nlohmann::json value;  // null: the key is removed
        const char* path;
    };
    // The version must be a whole number, so both a string and 3.5 fail. The identifier 4294967296
    // is 2 to the power of 32, one more than 32 unsigned bits can hold; it has to be turned down
    // and not cut to 0.
    const Case cases[] = {
        {"palettes", nullptr, "palettes"},
        {"version", nullptr, "version"},
        {"exportDate", nullptr, "exportDate"},
        {"version", "3", "version"},
        {"version", 3.5, "version"},
        {"exportDate", 780000000, "exportDate"},
        {"exportDate", "yesterday", "exportDate"},
        {"actions", nlohmann::json::object(), "actions"},
        {"shortcuts", nlohmann::json::array({{{"name", "no id"}}}), "shortcuts[0].id"},
        {"actions", nlohmann::json::array({{{"id", 4294967296}, {"pluginClass", "Pause"}}}),
         "actions[0].id"},
    };
    for (const Case& one : cases) {
        SCOPED_TRACE(std::string(one.key) + " " + one.value.dump());
        nlohmann::json broken = sound;
        if (one.value.is_null()) {
            broken.erase(one.key);
        } else {
            broken[one.key] = one.value;
        }
        try {
            decodeExportBundle(broken.dump());
            ADD_FAILURE() << "decoded";
        } catch (const DocumentDecodingError& error) {
            EXPECT_EQ(error.path(), one.path);
        }
        // Still JSON meant as a bundle: the import names the fault as `orvex check` does.
        DataStore store;
        // The wording of the fault is fetched by decoding once more, so the expected import
        // message is put together from the decoder's own text and not written out for each case.
        std::string problem;
        try {
            decodeExportBundle(broken.dump());
        } catch (const DocumentDecodingError& error) {
            problem = error.problem();
        }
        try {
            ImportExport::importBundle(broken.dump(), store, kNow);
            ADD_FAILURE() << "imported";
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::invalidBundle);
            EXPECT_EQ(error.what(), "The file is an Orvex export bundle with an error at " +
                                        std::string(one.path) + ": " + problem);
        }
        EXPECT_EQ(store, DataStore());
    }
    // Anything else is of no format an import knows.
    for (const std::string text :
         {"", "\x01\x02 not anything", "{}", "[1]", "{\"shortcuts\": []}"}) {
        // A lone list of shortcuts is valid JSON but not enough to be taken for a bundle, so it
        // counts as an unknown format. A bundle that lacks a single key, as above, is still
        // recognized and reported as invalid.
        try {
            ImportExport::previewBundle(text);
            ADD_FAILURE() << "previewed " << text;
        } catch (const ImportError& error) {
            EXPECT_EQ(error.kind(), ImportError::Kind::unsupportedFormat) << text;
            EXPECT_STREQ(error.what(),
                         "The file is not a recognized Orvex export format (neither JSON nor "
                         "legacy plist).");
        }
    }
}

TEST(ImportExportTest, PreviewCountsAndNamesTheActionsThatRunCode) {
    ExportBundle bundle = makeBundle();
    // The class name decides what is listed, and its case matters: the "commandshortcut" action
    // below is counted among the 4 actions but not named. The PauseShortcut action is not listed
    // either.
    bundle.actions.push_back(makeAction(3, "Ask", "AIAction"));
    bundle.actions.push_back(makeAction(4, "Script", "commandshortcut"));  // not the class
    bundle.palettes = {Palette{.id = 1, .name = "P"}};
    const std::string file = encodeExportBundle(bundle);

    const ImportPreview preview = ImportExport::previewBundle(file);
    EXPECT_EQ(preview.shortcuts, 1);
    EXPECT_EQ(preview.actions, 4);
    EXPECT_EQ(preview.palettes, 1);
    EXPECT_THAT(preview.dangerousActions,
                ElementsAre(Pair("Shell", "CommandShortcut"), Pair("Ask", "AIAction")));

    // Counts are added up without looking for duplicates: the same file twice gives 2 * 4 actions
    // and 2 * 2 named ones.
    const ImportPreview twice = ImportExport::previewBundles({file, file});
    EXPECT_EQ(twice.actions, 8);
    EXPECT_EQ(twice.dangerousActions.size(), 4u);
    // One unreadable file fails the whole preview, even between two good ones, so no partial count
    // is returned.
    EXPECT_THROW(ImportExport::previewBundles({file, "{}", file}), ImportError);
}

TEST(ImportExportTest, Summaries) {
    // Zero counts are dropped, here and in the report. The nouns stay plural at a count of one, so
    // "1 palettes" is the expected text.
    EXPECT_EQ((ImportPreview{.shortcuts = 2, .palettes = 1}).summary(), "2 shortcuts, 1 palettes");
    EXPECT_EQ((ImportPreview{.shortcuts = 1,
                             .actions = 3,
                             .launchers = 2,
                             .contexts = 1,
                             .menus = 1,
                             .palettes = 0})
                  .summary(),
              "1 shortcuts, 3 actions, 2 triggers, 1 contexts, 1 menus");
    EXPECT_EQ(ImportPreview{}.summary(), "Nothing to import");
    EXPECT_EQ((ImportReport{.actionsImported = 3,
                            .shortcutsImported = 2,
                            .shortcutsUpdated = 1,
                            .launchersImported = 1,
                            .contextsImported = 4,
                            .menusImported = 5,
                            .palettesImported = 6})
                  .summary(),
              "Imported 2 shortcuts, 1 shortcut notes updated, 3 actions, 1 triggers, "
              "4 contexts, 5 menus, 6 palettes");
    EXPECT_EQ((ImportReport{.shortcutsUpdated = 1}).summary(), "Imported 1 shortcut notes updated");
    EXPECT_EQ(ImportReport{}.summary(), "Nothing imported");
}

TEST(ImportExportTest, ImportableExtensionsIgnoreCase) {
    for (const char* extension : {"oxex", "OXEX", "json", "JSON", "nbex", "NbEx"}) {
        EXPECT_TRUE(ImportExport::isImportableFileExtension(extension)) << extension;
    }
    // Extensions are given without the dot, and one that carries it is refused.
    for (const char* extension : {"plist", "", "oxe", ".oxex", "jsonx"}) {
        EXPECT_FALSE(ImportExport::isImportableFileExtension(extension)) << extension;
    }
}

}  // namespace
}  // namespace orvex
