/*
 * Checks content scores and report texts on stores in memory, and DataPersistence on real files in
 * temporary homes: which of an active and a local DataStore.json a start-up takes, when it
 * converts legacy data, and what a save writes, withholds or sets aside. A file test puts contents
 * in place with writeText, runs loadOrMigrate or save, then reads the files back and compares
 * decoded stores or raw bytes. Stores come from makeStore, whose counts fix their score, and
 * legacy data from FakeLegacyData. The marker file in the active folder outlives a call: once it
 * exists, a later start no longer migrates.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/SystemLog.h"
#include "model/DocumentCodec.h"
#include "persistence/DataPersistence.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::LogCapture;
using testing::TemporaryHome;

// A store of `actions` actions and `launchers` launchers with one shortcut referring to all of
// them, plus `extraShortcuts` empty shortcuts.
DataStore makeStore(int actions, int launchers, int extraShortcuts = 0) {
    DataStore store;
    // This shortcut is there even when both counts are zero, so makeStore(0, 0) is not an empty
    // store; use DataStore() for that.
    Shortcut shortcut;
    shortcut.id = 1;
    shortcut.name = "Main";
    for (int index = 1; index <= actions; ++index) {
        store.actions.push_back(
            Action{.id = static_cast<EntityID>(index), .name = "Action " + std::to_string(index)});
        shortcut.actions.push_back(ActionReference{.id = static_cast<EntityID>(index)});
    }
    for (int index = 1; index <= launchers; ++index) {
        Launcher launcher;
        launcher.id = static_cast<EntityID>(index);
        launcher.name = "Launcher " + std::to_string(index);
        store.launchers.push_back(launcher);
        shortcut.launchers.push_back(LauncherReference{.id = static_cast<EntityID>(index)});
    }
    store.shortcuts.push_back(shortcut);
    for (int index = 0; index < extraShortcuts; ++index) {
        Shortcut empty;
        // Number 1 is taken by "Main", so the extras go on from 2: index 0 gives id 2 and index 1
        // gives id 3.
        empty.id = static_cast<EntityID>(index + 2);
        store.shortcuts.push_back(empty);
    }
    return store;
}

// Parent folders are made on demand. The stream is a temporary that closes at the end of its
// statement, so the text is in the file before the caller goes on; binary mode keeps the bytes as
// given, which the byte comparisons need.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const fs::path& path) {
    return readFile(path);
}

// Legacy data the test describes: a folder, an item count and the store it converts to.
class FakeLegacyData final : public LegacyDataSource {
  public:
    // The item count and the store are not checked against each other, so a row can claim zero
    // items and still hold a store that would convert. That shows the decision to rest on the
    // count.
    FakeLegacyData(int64_t items, DataStore store, std::vector<LegacySkippedItem> skipped = {})
        : items_(items), store_(std::move(store)), skipped_(std::move(skipped)) {}
    std::optional<fs::path> legacyDirectory() const override { return fs::path("/legacy"); }
    int64_t countLegacyItems(const fs::path&) const override { return items_; }
    LegacyMigrationDetail loadDataStoreWithDetail() const override {
        return LegacyMigrationDetail(store_, skipped_);
    }

  private:
    int64_t items_;
    DataStore store_;
    std::vector<LegacySkippedItem> skipped_;
};

// GoogleTest builds a new fixture object for each test, so no file or marker carries over from one
// to the next.
class DataPersistenceTest : public ::testing::Test {
  protected:
    // A synced folder is configured, so the active and local copies are different files.
    DataDirectories synced() const {
        return DataDirectories{
            .active = home / "cloud", .local = home / "local", .cloudSignedIn = true};
    }
    fs::path activeFile() const { return home / "cloud" / "DataStore.json"; }
    fs::path localFile() const { return home / "local" / "DataStore.json"; }
    fs::path marker() const { return home / "cloud" / ".orvexpro-established"; }

    TemporaryHome home;
};

TEST(DataPersistenceScoreTest, ScoresActionsLaunchersShortcutsAndReferences) {
    DataStore contextsOnly;
    contextsOnly.contexts.push_back(Context{});
    contextsOnly.menus.push_back(OXMenu{});
    contextsOnly.palettes.push_back(Palette{});
    struct Row {
        const char* name;
        DataStore store;
        int64_t score;
    };
    // The rows fix the weights: 4 for a shortcut, 8 for an action and 4 more for a reference to
    // it. makeStore(2, 1) has 4 + 2 * (8 + 4) = 28, and its launcher with the reference adds 16 to
    // reach 44. A third action adds 12 for 56, an extra empty shortcut adds 4 for 48.
    const std::vector<Row> rows{
        {"empty", DataStore(), 0},
        {"contexts, menus and palettes do not count", contextsOnly, 0},
        {"shortcut without references", makeStore(0, 0), 4},
        {"two actions, one launcher", makeStore(2, 1), 44},
        {"three actions, one launcher", makeStore(3, 1), 56},
        {"an extra empty shortcut", makeStore(2, 1, 1), 48},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(DataPersistence::contentScore(row.store), row.score) << row.name;
    }
}

// pickRicher returns a reference to one of its arguments, so addresses are compared: equal
// contents would not show which one was chosen. The arguments are passed both ways round to rule
// out that position decides.
TEST(DataPersistenceScoreTest, PicksTheRicherStore) {
    const DataStore poorer = makeStore(2, 1);
    const DataStore richer = makeStore(3, 1);
    EXPECT_EQ(&DataPersistence::pickRicher(poorer, richer), &richer);
    EXPECT_EQ(&DataPersistence::pickRicher(richer, poorer), &richer);

    // Equal scores of 8: the store with more shortcuts wins, and on a full tie the first one.
    DataStore fewShortcuts;
    fewShortcuts.actions.resize(1);  // 8
    DataStore moreShortcuts;
    moreShortcuts.shortcuts.resize(2);  // 8
    ASSERT_EQ(DataPersistence::contentScore(fewShortcuts),
              DataPersistence::contentScore(moreShortcuts));
    EXPECT_EQ(&DataPersistence::pickRicher(fewShortcuts, moreShortcuts), &moreShortcuts);
    EXPECT_EQ(&DataPersistence::pickRicher(moreShortcuts, fewShortcuts), &moreShortcuts);
    const DataStore twin = fewShortcuts;
    EXPECT_EQ(&DataPersistence::pickRicher(fewShortcuts, twin), &fewShortcuts);
}

// A zero count is left out, a count of one takes the singular, and launchers appear as triggers.
// The order is fixed: shortcuts, actions, triggers, contexts, menus, palettes.
TEST(LegacyMigrationReportTest, Summaries) {
    struct Row {
        LegacyMigrationReport report;
        std::string summary;
    };
    const std::vector<Row> rows{
        {{}, "No shortcuts found"},
        {{.shortcuts = 1, .launchers = 2}, "1 shortcut, 2 triggers"},
        {{.shortcuts = 2, .actions = 1, .launchers = 1, .contexts = 3, .menus = 1, .palettes = 2},
         "2 shortcuts, 1 action, 1 trigger, 3 contexts, 1 menu, 2 palettes"},
        {{.palettes = 1}, "1 palette"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.report.summary(), row.summary);
    }
    EXPECT_FALSE(LegacyMigrationReport{.launchers = 3}.hasContent());
    EXPECT_TRUE(LegacyMigrationReport{.actions = 1}.hasContent());
    EXPECT_EQ(LegacyMigrationReport::from(makeStore(2, 1)),
              (LegacyMigrationReport{.shortcuts = 1, .actions = 2, .launchers = 1}));
}

TEST_F(DataPersistenceTest, DirectoriesFollowTheConfiguredSyncedFolder) {
    PathRoots roots = home.paths().roots();
    const DataDirectories localOnly = DataDirectories::fromPaths(Paths(roots));
    EXPECT_EQ(localOnly.active, home / "data" / "Orvex2");
    EXPECT_EQ(localOnly.local, home / "data" / "Orvex2");
    EXPECT_FALSE(localOnly.cloudSignedIn);

    // Only the active side moves to the synced folder; the local one stays, which leaves a second
    // copy to recover from.
    roots.cloudDirectory = home / "cloud";
    const DataDirectories withCloud = DataDirectories::fromPaths(Paths(roots));
    EXPECT_EQ(withCloud.active, home / "cloud");
    EXPECT_EQ(withCloud.local, home / "data" / "Orvex2");
    EXPECT_TRUE(withCloud.cloudSignedIn);
}

TEST_F(DataPersistenceTest, MissingActiveCopyIsRestoredFromTheLocalOne) {
    const DataStore local = makeStore(2, 1);
    writeText(localFile(), encodeJsonText(local));

    DataPersistence persistence(synced());
    EXPECT_EQ(persistence.loadOrMigrate(), local);
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), local);
    EXPECT_TRUE(fs::exists(marker()));
}

TEST_F(DataPersistenceTest, RicherLocalCopyWinsAndIsWrittenIntoTheActiveDirectory) {
    LogCapture log;
    // Three actions score 56 against 44 for the two in the active copy, so the local one wins
    // although the active file is sound.
    const DataStore local = makeStore(3, 1);
    writeText(activeFile(), encodeJsonText(makeStore(2, 1)));
    writeText(localFile(), encodeJsonText(local));

    DataPersistence persistence(synced());
    EXPECT_EQ(persistence.loadOrMigrate(), local);
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), local);
    EXPECT_EQ(log.count("[DataPersistence] Recovered richer local DataStore into active directory"),
              1u);
}

TEST_F(DataPersistenceTest, RicherOrEqualActiveCopyIsKept) {
    struct Row {
        const char* name;
        DataStore active;
        DataStore local;
    };
    // Recovery needs a strictly richer local copy. The first row is 56 against 44, the second a
    // tie at 44, and in neither may the active store change.
    const std::vector<Row> rows{
        {"richer active", makeStore(3, 1), makeStore(2, 1)},
        {"identical copies", makeStore(2, 1), makeStore(2, 1)},
    };
    for (const Row& row : rows) {
        TemporaryHome fresh;
        DataDirectories directories{
            .active = fresh / "cloud", .local = fresh / "local", .cloudSignedIn = true};
        writeText(directories.active / "DataStore.json", encodeJsonText(row.active));
        writeText(directories.local / "DataStore.json", encodeJsonText(row.local));
        EXPECT_EQ(DataPersistence(directories).loadOrMigrate(), row.active) << row.name;
    }
}

// An active copy that cannot be read whole never counts, and is never written over: its bytes
// are moved aside under a name that says so, the reason is logged, and the user is told.
TEST_F(DataPersistenceTest, UndecodableActiveCopyCountsAsAbsentAndIsKeptAside) {
    const std::string good = encodeJsonText(makeStore(3, 1));
    // The seven characters "id": 1 are swapped for the same key with a string. The text stays
    // valid JSON, so only the decoder's type check can turn it down. Should the encoder's spacing
    // change, find gives npos and replace throws, which stops the test instead of letting it run
    // on sound data.
    std::string wrongType = good;
    wrongType.replace(wrongType.find("\"id\": 1"), 7, "\"id\": \"1\"");
    // The first two texts do not parse; the last two are valid JSON of the wrong form, so both
    // stages of decoding are covered.
    const std::vector<std::pair<const char*, std::string>> damaged{
        {"truncated", good.substr(0, good.size() / 2)},
        {"not JSON", "\x01garbage"},
        {"wrong shape", "[1, 2, 3]"},
        {"a field of the wrong type", wrongType},
    };
    for (const auto& [name, text] : damaged) {
        SCOPED_TRACE(name);
        LogCapture log;
        TemporaryHome fresh;
        DataDirectories directories{
            .active = fresh / "cloud", .local = fresh / "local", .cloudSignedIn = true};
        const fs::path active = directories.active / "DataStore.json";

        writeText(active, text);
        // This store scores only 16, with 4 for the shortcut and 8 + 4 for its action, against 56
        // for the undamaged active text. A decoder that salvaged part of the damaged file could
        // make that copy win, so getting this store back shows it was treated as absent.
        const DataStore local = makeStore(1, 0);
        writeText(directories.local / "DataStore.json", encodeJsonText(local));
        DataPersistence persistence(directories);
        EXPECT_EQ(persistence.loadOrMigrate(), local);
        EXPECT_EQ(decodeJsonText<DataStore>(readText(active)), local);

        // The rest of the file name is not known here, so the folder is searched by prefix. No hit
        // would mean lost bytes, two a file set aside twice.
        std::vector<fs::path> kept;
        for (const auto& entry : fs::directory_iterator(directories.active)) {
            if (entry.path().filename().string().starts_with("DataStore.undecodable-")) {
                kept.push_back(entry.path());
            }
        }
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readText(kept[0]), text);
        const std::vector<std::string> notices = persistence.takeNotices();
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_THAT(notices[0], HasSubstr(active.string() + " does not decode ("));
        EXPECT_THAT(notices[0], HasSubstr(kept[0].string()));
        EXPECT_EQ(log.count("[DataPersistence] " + active.string() + " does not decode ("), 1u);
        EXPECT_THAT(persistence.takeNotices(), IsEmpty());
    }
}

// An empty file holds nothing to keep: it counts as absent and is simply replaced.
TEST_F(DataPersistenceTest, EmptyActiveCopyCountsAsAbsent) {
    // There is no local copy either, so the load has nothing to write: the file stays empty and
    // the caller gets an empty store.
    writeText(activeFile(), "");
    EXPECT_EQ(DataPersistence(synced()).loadOrMigrate(), DataStore());
    EXPECT_EQ(readText(activeFile()), "");
    EXPECT_FALSE(fs::exists(marker()));
}

// A save never replaces a file that does not decode, even one that appeared after the load.
TEST_F(DataPersistenceTest, SaveSetsAsideAnUndecodableFileBeforeWriting) {
    DataPersistence persistence(synced());
    // Nothing is loaded first, so the save itself has to look at the file it is about to replace.
    // The text is valid JSON with a number where the list of actions belongs, which makes decoding
    // fail and not parsing.
    writeText(activeFile(), "{\"actions\": 12}");
    persistence.save(makeStore(1, 0));
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), makeStore(1, 0));
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(home / "cloud")) {
        if (entry.path().filename().string().starts_with("DataStore.undecodable-")) {
            EXPECT_EQ(readText(entry.path()), "{\"actions\": 12}");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1u);
}

// A damaged local copy never replaces a good active one, and the start-up does not touch it.
TEST_F(DataPersistenceTest, UnreadableLocalCopyNeverOverwritesTheActiveOne) {
    const DataStore active = makeStore(1, 1);
    const std::string activeText = encodeJsonText(active);
    writeText(activeFile(), activeText);
    writeText(localFile(), "");

    EXPECT_EQ(DataPersistence(synced()).loadOrMigrate(), active);
    EXPECT_EQ(readText(activeFile()), activeText);
    EXPECT_EQ(readText(localFile()), "");
}

// A first start with nothing on disk leaves it that way. A marker written here would stop a later
// start from taking over legacy data.
TEST_F(DataPersistenceTest, NoCopyGivesAnEmptyStoreAndNoMarker) {
    DataPersistence persistence(synced());
    EXPECT_EQ(persistence.loadOrMigrate(), DataStore());
    EXPECT_FALSE(fs::exists(marker()));
    EXPECT_FALSE(fs::exists(activeFile()));
    EXPECT_FALSE(persistence.lastMigrationReport().has_value());
}

TEST_F(DataPersistenceTest, EffectivelyEmptyActiveCopyIsRepairedFromTheLocalOne) {
    LogCapture log;
    // Contexts score nothing, so only the empty-store repair can bring this copy back.
    DataStore local;
    local.contexts.push_back(Context{.id = 1, .name = "Editor"});
    writeText(activeFile(), encodeJsonText(DataStore()));
    writeText(localFile(), encodeJsonText(local));

    EXPECT_EQ(DataPersistence(synced()).loadOrMigrate(), local);
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), local);
    // The message lacks the word "richer", so it tells this repair from the one that compares
    // scores.
    EXPECT_EQ(log.count("[DataPersistence] Recovered local DataStore into active directory"), 1u);
}

TEST_F(DataPersistenceTest, MarkerIsCreatedByASaveOrANonEmptyLoadAndNeverChanged) {
    // An empty document loaded at start does not establish the installation.
    writeText(activeFile(), encodeJsonText(DataStore()));
    DataPersistence persistence(synced());
    persistence.loadOrMigrate();
    EXPECT_FALSE(fs::exists(marker()));

    // A non-empty one does.
    writeText(activeFile(), encodeJsonText(makeStore(1, 0)));
    persistence.loadOrMigrate();
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_EQ(fs::file_size(marker()), 0u);

    // A save creates it too, and leaves an existing one as it is.
    TemporaryHome other;
    // Active and local are one folder here. Saving even an empty store creates the marker, unlike
    // loading one.
    DataPersistence saver(DataDirectories{.active = other / "a", .local = other / "a"});
    saver.save(DataStore());
    EXPECT_TRUE(fs::exists(other / "a" / ".orvexpro-established"));
    writeText(other / "a" / ".orvexpro-established", "kept");
    saver.save(makeStore(1, 0));
    EXPECT_EQ(readText(other / "a" / ".orvexpro-established"), "kept");
}

TEST_F(DataPersistenceTest, SaveRunsTheSecretMigrationOnACopyAndBacksUpLocally) {
    DataStore seen;
    // The callback works on the store about to be written and returns how many credentials it
    // could not move, 0 meaning none was refused. The new name makes its effect visible, and seen
    // keeps the result to compare with both files.
    DataPersistence persistence(synced(), [&](DataStore& store) {
        store.actions.front().name = "scrubbed";
        seen = store;
        return size_t{0};
    });
    // A save does not create a missing local folder, and without it there would be no backup to
    // compare.
    fs::create_directories(home / "local");
    const DataStore original = makeStore(1, 0);
    persistence.save(original);

    EXPECT_EQ(original.actions.front().name, "Action 1");
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), seen);
    EXPECT_EQ(decodeJsonText<DataStore>(readText(localFile())), seen);
    EXPECT_EQ(seen.actions.front().name, "scrubbed");
}

// A credential the secret store refused never goes to the synced folder, where the sync client
// would upload it: the save reaches the local copy only and says so. Without a synced folder the
// local document is the only one, and it is saved.
TEST_F(DataPersistenceTest, RefusedCredentialsStayOutOfTheSyncedFolder) {
    const std::string old = encodeJsonText(makeStore(2, 1));
    writeText(activeFile(), old);
    fs::create_directories(home / "local");
    const auto refusing = [](DataStore&) { return size_t{1}; };

    DataPersistence syncedPersistence(synced(), refusing);
    // The exception comes although the local copy was written: the document was withheld from the
    // synced folder, not lost. A caller must not treat it like a save that wrote nothing.
    EXPECT_THROW(syncedPersistence.save(makeStore(1, 0)), SyncWithheldError);
    EXPECT_EQ(readText(activeFile()), old);
    EXPECT_EQ(decodeJsonText<DataStore>(readText(localFile())), makeStore(1, 0));
    const std::vector<std::string> notices = syncedPersistence.takeNotices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_THAT(notices[0], HasSubstr("1 credential(s) could not be moved into the secret store"));
    // Said once, not at every save.
    EXPECT_THROW(syncedPersistence.save(makeStore(1, 0)), SyncWithheldError);
    EXPECT_THAT(syncedPersistence.takeNotices(), IsEmpty());

    // With active equal to local there is no synced folder to keep the document from: the same
    // refusal gives a notice but no exception.
    DataPersistence localOnly(DataDirectories{.active = home / "a", .local = home / "a"}, refusing);
    localOnly.save(makeStore(1, 0));
    EXPECT_TRUE(fs::exists(home / "a" / "DataStore.json"));
    EXPECT_EQ(localOnly.takeNotices().size(), 1u);
}

// The start-up repair writes the local copy through the migration and goes on with what it
// wrote, so that the engine finds nothing left to migrate a second time.
TEST_F(DataPersistenceTest, StartUpRepairMigratesCredentialsOnce) {
    writeText(localFile(), encodeJsonText(makeStore(1, 0)));
    int migrations = 0;
    DataPersistence persistence(synced(), [&migrations](DataStore& store) {
        // A second pass over a migrated store is not counted, so the counter tells how often a raw
        // store was handed over, not how often the callback ran.
        if (store.actions.front().name != "migrated") {
            ++migrations;
            store.actions.front().name = "migrated";
        }
        return size_t{0};
    });
    // The returned store has to be the one that was written. Returning the store as it was read
    // would leave memory and file unequal, with the credentials still to be moved again.
    const DataStore loaded = persistence.loadOrMigrate();
    EXPECT_EQ(loaded.actions.front().name, "migrated");
    EXPECT_EQ(decodeJsonText<DataStore>(readText(activeFile())), loaded);
    EXPECT_EQ(migrations, 1);
}

// Files of ours are the owner's alone, whatever the folder they are written in allows; the
// local folder is tightened even when it existed before.
TEST_F(DataPersistenceTest, WrittenFilesAndTheLocalFolderAreTheOwnersAlone) {
    fs::create_directories(home / "a");
    // The mode is set outright, so the umask of the process does not matter: the folder begins as
    // 0755 and the save must bring it to 0700.
    fs::permissions(home / "a", fs::perms(0755));
    DataPersistence persistence(DataDirectories{.active = home / "a", .local = home / "a"});
    persistence.save(makeStore(1, 0));
    EXPECT_EQ(fs::status(home / "a" / "DataStore.json").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(home / "a" / ".orvexpro-established").permissions(), fs::perms(0600));
    EXPECT_EQ(fs::status(home / "a").permissions(), fs::perms(0700));
    EXPECT_EQ(fs::status(persistence.keepConflictCopy(makeStore(2, 0))).permissions(),
              fs::perms(0600));
}

TEST_F(DataPersistenceTest, MissingLocalFolderDoesNotFailASave) {
    DataPersistence persistence(synced());
    // The synced folder is created by the save but the local one is not, and its absence raises no
    // error: the backup is skipped.
    persistence.save(makeStore(1, 0));
    EXPECT_TRUE(fs::exists(activeFile()));
    EXPECT_FALSE(fs::exists(home / "local"));
}

TEST_F(DataPersistenceTest, ASaveSweepsTheLeftoversOfAnInterruptedOne) {
    DataPersistence persistence(synced());
    persistence.save(makeStore(1, 0));
    // The leftover lies next to the document and is named with a dot, the document's full name,
    // .tmp- and a suffix. It is dated an hour back, so this covers an old temporary file and not
    // one written a moment ago.
    const fs::path leftover = activeFile().parent_path() / ".DataStore.json.tmp-Zq81xA";
    writeText(leftover, "{\"half\": ");
    fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::hours(1));

    persistence.save(makeStore(2, 0));
    EXPECT_FALSE(fs::exists(leftover));
}

TEST_F(DataPersistenceTest, SaveCreatesAMissingActiveFolder) {
    DataPersistence persistence(DataDirectories{.active = home / "a" / "b", .local = home / "a"});
    persistence.save(makeStore(1, 0));
    EXPECT_TRUE(fs::exists(home / "a" / "b" / "DataStore.json"));
}

TEST_F(DataPersistenceTest, FailedSaveThrowsAndLeavesTheOldFile) {
    // The active folder cannot be created under a regular file.
    writeText(home / "blocker", "not a folder");
    DataPersistence blocked(
        DataDirectories{.active = home / "blocker" / "docs", .local = home / "local"});
    EXPECT_THROW(blocked.save(makeStore(1, 0)), FileError);

    // An encoding failure (text that is not UTF-8) and a failing secret migration both stop the
    // save before the file is touched.
    const std::string old = encodeJsonText(makeStore(2, 1));
    writeText(activeFile(), old);
    DataStore unencodable = makeStore(1, 0);
    // The byte 0xff never occurs in UTF-8, so the text cannot be encoded. The type of the
    // exception is left open; what counts is that the old file keeps its bytes.
    unencodable.actions.front().name = "\xff\xfe";
    EXPECT_ANY_THROW(DataPersistence(synced()).save(unencodable));
    EXPECT_EQ(readText(activeFile()), old);

    DataPersistence failing(synced(),
                            [](DataStore&) -> size_t { throw std::runtime_error("keychain"); });
    EXPECT_THROW(failing.save(makeStore(1, 0)), std::runtime_error);
    EXPECT_EQ(readText(activeFile()), old);
}

TEST_F(DataPersistenceTest, ModificationDateOfTheActiveCopy) {
    DataPersistence persistence(synced());
    EXPECT_FALSE(persistence.storeModificationDate().has_value());
    persistence.save(makeStore(1, 0));
    const auto written = fs::last_write_time(activeFile());
    const auto date = persistence.storeModificationDate();
    ASSERT_TRUE(date.has_value());
    // The file time is converted from the file clock to the system clock, and both sides are cut
    // to whole seconds, so a difference in finer digits does not matter.
    EXPECT_EQ(std::chrono::time_point_cast<std::chrono::seconds>(*date),
              std::chrono::time_point_cast<std::chrono::seconds>(
                  std::chrono::file_clock::to_sys(written)));
}

TEST_F(DataPersistenceTest, LegacyMigrationDecision) {
    DataStore actionsOnly;
    actionsOnly.actions.push_back(Action{.id = 1, .name = "Lone"});
    DataStore shortcutOnly;
    shortcutOnly.shortcuts.push_back(Shortcut{.id = 1, .name = "Lone"});
    struct Row {
        const char* name;
        std::optional<DataStore> current;
        int64_t legacyItems;
        DataStore legacy;
        bool marker;
        bool migrates;
    };
    // A migration needs legacy items, no marker, and legacy content with shortcuts or actions. The
    // current store must also be absent, empty, without shortcuts, or without actions while the
    // legacy data has shortcuts. Thus shortcutOnly gives way to makeStore(1, 1) but not to
    // actionsOnly, and a complete makeStore(1, 1) stays even against four legacy actions: being
    // richer plays no part here.
    const std::vector<Row> rows{
        {"no current store", std::nullopt, 3, makeStore(1, 1), false, true},
        {"empty current store", DataStore(), 3, makeStore(1, 1), false, true},
        {"no legacy items", std::nullopt, 0, makeStore(1, 1), false, false},
        {"marker present", DataStore(), 3, makeStore(1, 1), true, false},
        {"current without shortcuts", actionsOnly, 3, makeStore(1, 1), false, true},
        {"current without actions, legacy with shortcuts", shortcutOnly, 3, makeStore(1, 1), false,
         true},
        {"current without actions, legacy without shortcuts", shortcutOnly, 3, actionsOnly, false,
         false},
        {"current complete", makeStore(1, 1), 3, makeStore(4, 1), false, false},
        {"legacy without shortcuts or actions", std::nullopt, 3, DataStore(), false, false},
    };
    for (const Row& row : rows) {
        TemporaryHome fresh;
        DataDirectories directories{.active = fresh / "a", .local = fresh / "a"};
        if (row.current) {
            writeText(directories.active / "DataStore.json", encodeJsonText(*row.current));
        }
        if (row.marker) {
            writeText(directories.active / ".orvexpro-established", "");
        }
        DataPersistence persistence(directories, {},
                                    std::make_shared<FakeLegacyData>(row.legacyItems, row.legacy));
        // Loading a non-empty store creates the marker, yet actionsOnly must still be replaced.
        // The marker therefore has to be looked for before this load leaves its own.
        const DataStore result = persistence.loadOrMigrate();
        EXPECT_EQ(persistence.lastMigrationReport().has_value(), row.migrates) << row.name;
        if (row.migrates) {
            // The legacy store replaces the current one and is not merged with it, so the lone
            // action of actionsOnly is gone from both the result and the file.
            EXPECT_EQ(result, row.legacy) << row.name;
            EXPECT_EQ(decodeJsonText<DataStore>(readText(directories.active / "DataStore.json")),
                      row.legacy)
                << row.name;
        } else {
            EXPECT_EQ(result, row.current.value_or(DataStore())) << row.name;
        }
    }
}

TEST_F(DataPersistenceTest, LegacyMigrationReportsAndLogsAtMost25SkippedItems) {
    LogCapture log;
    std::vector<LegacySkippedItem> skipped;
    // Thirty items exceed the log limit by five: the detail and the summary line must say 30,
    // while only 25 are logged one by one.
    for (int index = 0; index < 30; ++index) {
        skipped.push_back(LegacySkippedItem{.category = "launcher",
                                            .name = "L" + std::to_string(index),
                                            .reason = "Unsupported or invalid launcher trigger"});
    }
    const DataStore legacy = makeStore(2, 1);
    DataPersistence persistence(synced(), {}, std::make_shared<FakeLegacyData>(5, legacy, skipped));
    EXPECT_EQ(persistence.loadOrMigrate(), legacy);

    ASSERT_TRUE(persistence.lastMigrationReport().has_value());
    EXPECT_EQ(*persistence.lastMigrationReport(), LegacyMigrationReport::from(legacy));
    ASSERT_TRUE(persistence.lastMigrationDetail().has_value());
    EXPECT_EQ(persistence.lastMigrationDetail()->skippedCount(), 30);
    EXPECT_EQ(log.count("[DataPersistence] Migrated legacy Orvex data: "
                        "1 shortcut, 2 actions, 1 trigger; 30 items skipped"),
              1u);
    EXPECT_EQ(log.count("[LegacyMigration] skipped "), 25u);
    EXPECT_EQ(log.count("[LegacyMigration] skipped launcher 'L0': "
                        "Unsupported or invalid launcher trigger"),
              1u);
    EXPECT_TRUE(fs::exists(marker()));

    // The next start finds the marker: nothing is migrated and the last results are cleared.
    EXPECT_EQ(persistence.loadOrMigrate(), legacy);
    EXPECT_FALSE(persistence.lastMigrationReport().has_value());
    EXPECT_FALSE(persistence.lastMigrationDetail().has_value());
}

}  // namespace
}  // namespace orvex
