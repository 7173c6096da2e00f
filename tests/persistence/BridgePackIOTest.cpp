/*
 * Checks the life of a bridge pack: export to JSON text, load from text or file, and installation
 * into a DataStore. Most tests start from the same pack built by mailPack, which is exported,
 * damaged, installed or written to disk as the case needs. Installation is run with a scripted
 * identifier source, so exact results can be compared, and with the system source, where just
 * distinctness and range can be. Load failures are told apart by type: DocumentDecodingError
 * carries the path of the bad member, FileError the errno.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <deque>
#include <nlohmann/json.hpp>
#include <set>

#include "base/AtomicFile.h"
#include "model/DocumentCodec.h"
#include "persistence/BridgePackIO.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

// Action references are disabled on purpose, so a test can see whether that flag survives when the
// identifiers are rewritten. References keep the order of the arguments, which lets tests address
// them by index.
Shortcut shortcutUsing(EntityID id, std::vector<EntityID> actions, std::vector<EntityID> launchers,
                       std::vector<EntityID> contexts) {
    Shortcut shortcut{.id = id, .name = "Shortcut " + std::to_string(id)};
    for (EntityID action : actions) {
        shortcut.actions.push_back(ActionReference{.id = action, .isEnabled = false});
    }
    for (EntityID launcher : launchers) {
        shortcut.launchers.push_back(LauncherReference{.id = launcher});
    }
    for (EntityID context : contexts) {
        shortcut.contexts.push_back(ContextReference{.id = context});
    }
    return shortcut;
}

// A pack for a mail application: 3 actions, 1 launcher, 1 context, 2 shortcuts, one of which
// uses action 5, launcher 6, context 7 and action 42, which the pack does not hold.
BridgePack mailPack() {
    BridgePack pack;
    pack.manifest = BridgePackManifest{.id = "com.example.mail-pack",
                                       .name = "Mail Bridge",
                                       .description = "Mail shortcuts",
                                       .version = "1.4",
                                       .author = "Example",
                                       .targetAppBundleID = "org.gnome.Evolution",
                                       .targetAppName = "Evolution",
                                       .minOrvexVersion = "2.0",
                                       .tags = {"mail"},
                                       .license = "MIT"};
    // Identifiers in the pack differ across kinds as well as within them, so a reference mapped
    // through the wrong kind cannot match by accident.
    pack.dataStore.actions = {Action{.id = 5, .name = "Compose"}, Action{.id = 8, .name = "Send"},
                              Action{.id = 9, .name = "Archive"}};
    Launcher launcher;
    launcher.id = 6;
    launcher.name = "Compose key";
    pack.dataStore.launchers = {launcher};
    pack.dataStore.contexts = {Context{.id = 7, .name = "Mail in front"}};
    pack.dataStore.shortcuts = {shortcutUsing(1, {5, 42}, {6}, {7}), shortcutUsing(2, {8}, {}, {})};
    // The menu is there to show that installing leaves menus out; it still takes part in the
    // export and load comparison.
    pack.dataStore.menus = {OXMenu{.id = 3, .name = "Pack menu"}};
    pack.aiSystemPrompt = "Evolution is a mail client.";
    // The first entry leaves its optional members unset and the second fills them in, covering
    // both forms in the exported text.
    pack.appKeyboardShortcuts = {AppShortcutRef{.name = "New message", .shortcut = "Ctrl+Shift+M"},
                                 AppShortcutRef{.name = "Reply",
                                                .shortcut = "Ctrl+R",
                                                .menuPath = "Message > Reply",
                                                .category = "Message",
                                                .notes = "to the sender only"}};
    return pack;
}

TEST(BridgePackIOTest, ExportedPackLoadsBackEqualWithSortedKeysAndAbsentOptionalsLeftOut) {
    const BridgePack pack = mailPack();
    const std::string text = BridgePackIO::exportPack(pack);

    EXPECT_EQ(BridgePackIO::load(text), pack);
    const auto json = nlohmann::json::parse(text);
    // nlohmann::json keeps object keys sorted, so dumping the parsed text again reproduces it
    // exactly when the export has sorted keys, two-space indentation and one final newline.
    EXPECT_EQ(json.dump(2) + "\n", text);  // pretty-printed, keys sorted
    EXPECT_FALSE(json["manifest"].contains("url"));
    EXPECT_EQ(json["manifest"]["license"], "MIT");
    EXPECT_FALSE(json["appKeyboardShortcuts"][0].contains("menuPath"));
}

TEST(BridgePackIOTest, PackWithoutAppShortcutsLoadsAndMissingOrMistypedMembersDoNot) {
    auto json = nlohmann::json::parse(BridgePackIO::exportPack(mailPack()));
    json.erase("appKeyboardShortcuts");
    EXPECT_TRUE(BridgePackIO::load(json.dump()).appKeyboardShortcuts.empty());

    // Each case changes one member of a valid pack; path is where the decoder must report it, with
    // dots between members and zero-based indexes in brackets.
    struct Case {
        std::string name;
        std::function<void(nlohmann::json&)> damage;
        std::string path;
    };
    const Case cases[] = {
        {"no prompt", [](auto& j) { j.erase("aiSystemPrompt"); }, "aiSystemPrompt"},
        {"no manifest", [](auto& j) { j.erase("manifest"); }, "manifest"},
        {"no document", [](auto& j) { j.erase("dataStore"); }, "dataStore"},
        {"no target", [](auto& j) { j["manifest"].erase("targetAppName"); },
         "manifest.targetAppName"},
        {"tags not text", [](auto& j) { j["manifest"]["tags"] = {1}; }, "manifest.tags[0]"},
        {"prompt a number", [](auto& j) { j["aiSystemPrompt"] = 3; }, "aiSystemPrompt"},
        {"app shortcut without keys",
         [](auto& j) { j["appKeyboardShortcuts"][1].erase("shortcut"); },
         "appKeyboardShortcuts[1].shortcut"},
        {"action id text", [](auto& j) { j["dataStore"]["actions"][0]["id"] = "five"; },
         "dataStore.actions[0].id"},
    };
    for (const Case& test : cases) {
        // Parsed afresh for each case, so one case's damage does not carry over into the next.
        auto damaged = nlohmann::json::parse(BridgePackIO::exportPack(mailPack()));
        test.damage(damaged);
        try {
            BridgePackIO::load(damaged.dump());
            // Reached when load returns normally. It is a non-fatal failure, so the remaining
            // cases still run.
            ADD_FAILURE() << test.name << " loaded";
        } catch (const DocumentDecodingError& error) {
            EXPECT_EQ(error.path(), test.path) << test.name;
        }
    }
    // Empty text, a root that is not an object, truncated text and 5000 nested brackets must all
    // end in the same exception type as a bad member, so callers need one handler for bad content.
    for (const std::string& text : {std::string(), std::string("[]"), std::string("{\"manifest\":"),
                                    std::string(5000, '[')}) {
        EXPECT_THROW(BridgePackIO::load(text), DocumentDecodingError) << text.substr(0, 20);
    }
}

TEST(BridgePackIOTest, InstallGivesFreshSharedIdentifiersAndPointsReferencesAtTheCopies) {
    DataStore store;
    store.actions = {Action{.id = 10000, .name = "Mine"}};
    store.contexts = {Context{.id = 10001, .name = "Mine"}};
    store.nextIDs.actions = 4;
    const DataStore before = store;
    // The source offers taken and too small values first; each is drawn again.
    std::deque<EntityID> draws = {10000, 10001, 12,    20000, 20000, 20001,
                                  20002, 20003, 20004, 20005, 20006};
    // Seven of the eleven draws are kept. 10000 and 10001 belong to the store's action and
    // context, 12 is too small, and the second 20000 was just given out. That leaves 20000 to
    // 20002 for actions, 20003 for the context, 20004 for the launcher, and 20005 and 20006 for
    // shortcuts. The list has no spare values, and front() on an empty deque is undefined, so a
    // larger pack needs more draws.
    const auto report = BridgePackIO::install(mailPack(), store, [&] {
        const EntityID next = draws.front();
        draws.pop_front();
        return next;
    });

    EXPECT_EQ(report, (BridgePackIO::InstallReport{.packName = "Mail Bridge",
                                                   .packVersion = "1.4",
                                                   .shortcutsInstalled = 2,
                                                   .actionsInstalled = 3,
                                                   .triggersInstalled = 1,
                                                   .contextsInstalled = 1}));
    // Launchers are reported as triggers, and the context count appears in the report but not in
    // this sentence.
    EXPECT_EQ(report.summary(), "Mail Bridge v1.4: 2 shortcuts, 3 actions, 1 triggers installed.");
    // Actions, then contexts, launchers and shortcuts draw in turn from one set.
    ASSERT_EQ(store.actions.size(), 4u);
    // Index 0 still holds the store's own action; installed copies are appended after it in pack
    // order.
    EXPECT_EQ(store.actions[1].id, 20000u);
    EXPECT_EQ(store.actions[3].id, 20002u);
    EXPECT_EQ(store.contexts.back().id, 20003u);
    EXPECT_EQ(store.launchers.back().id, 20004u);
    ASSERT_EQ(store.shortcuts.size(), 2u);
    const Shortcut& installed = store.shortcuts[0];
    EXPECT_EQ(installed.id, 20005u);
    EXPECT_EQ(installed.actions[0], (ActionReference{.id = 20000, .isEnabled = false}));
    EXPECT_EQ(installed.actions[1].id, 42u);  // outside the pack: unchanged
    EXPECT_EQ(installed.launchers[0].id, 20004u);
    EXPECT_EQ(installed.contexts[0].id, 20003u);
    EXPECT_EQ(store.shortcuts[1].actions[0].id, 20001u);
    EXPECT_TRUE(store.menus.empty());
    // Installed identifiers come from the source, so the store's own counters must stay as they
    // were.
    EXPECT_EQ(store.nextIDs, before.nextIDs);
}

TEST(BridgePackIOTest, InstallingTwiceWithTheSystemSourceAddsASecondDistinctCopy) {
    DataStore store;
    store.actions = {Action{.id = 1, .name = "Mine"}};
    BridgePackIO::install(mailPack(), store);
    BridgePackIO::install(mailPack(), store);

    std::set<EntityID> ids;
    size_t count = 0;
    auto collect = [&](const auto& entities) {
        for (const auto& entity : entities) {
            ids.insert(entity.id);
            ++count;
        }
    };
    collect(store.actions);
    collect(store.launchers);
    collect(store.contexts);
    collect(store.shortcuts);
    // One action of the store's own plus two copies of seven entities: three actions, one
    // launcher, one context and two shortcuts, 15 in total.
    EXPECT_EQ(count, 1u + 2 * 7);
    EXPECT_EQ(ids.size(), count);
    // The set is ordered and its smallest member is the store's own 1, so checking the second
    // smallest bounds all the installed ones.
    EXPECT_GE(*std::next(ids.begin()), BridgePackIO::kFirstRandomIdentifier);
    // Each copy's shortcut uses its own copy of action 5.
    EXPECT_EQ(store.shortcuts[0].actions[0].id, store.actions[1].id);
    // The first copy fills actions 1 to 3 and shortcuts 0 and 1, so the second copy starts at
    // action 4 and shortcut 2.
    EXPECT_EQ(store.shortcuts[2].actions[0].id, store.actions[4].id);
}

TEST(BridgePackIOTest, LoadFromFileRefusesLinksPipesAndOversizedFiles) {
    testing::TemporaryHome home;
    const auto pack = home / "mail.json";
    writeFileAtomically(pack, BridgePackIO::exportPack(mailPack()));
    EXPECT_EQ(BridgePackIO::loadFile(pack), mailPack());

    // The link leads to the pack that has just loaded, so the refusal can come only from its being
    // a link.
    std::filesystem::create_symlink(pack, home / "link.json");
    ::mkfifo((home / "pipe.json").c_str(), 0600);
    writeFileAtomically(home / "big.json", "");
    // One byte over the limit is the smallest size that must be refused. Expecting FileError here
    // means the size is judged before the content is decoded.
    std::filesystem::resize_file(home / "big.json", BridgePackIO::kMaxPackBytes + 1);
    // A plain blocking open of a pipe for reading waits until a writer appears, so a loader that
    // did that would hang here instead of reporting EINVAL.
    const std::pair<const char*, int> cases[] = {
        {"link.json", ELOOP}, {"pipe.json", EINVAL}, {"big.json", EFBIG}, {"none.json", ENOENT}};
    for (const auto& [name, errorNumber] : cases) {
        try {
            BridgePackIO::loadFile(home / name);
            ADD_FAILURE() << name << " loaded";
        } catch (const FileError& error) {
            EXPECT_EQ(error.errorNumber(), errorNumber) << name;
        }
    }
}

}  // namespace
}  // namespace orvex
