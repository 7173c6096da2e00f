#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/AtomicFile.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "model/DocumentCodec.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "support/LogCapture.h"
#include "support/LoopWait.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::LogCapture;
using testing::TemporaryHome;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

DataStore storeNamed(const std::string& name) {
    DataStore store;
    store.actions.push_back(Action{.id = 1, .name = name});
    return store;
}

// A temporary home whose synced folder is "cloud" (created by the test when it should exist),
// watched by the real inotify container on a loop with the real clock, because the changes come
// from the kernel.
class CloudSyncManagerTest : public ::testing::Test {
  protected:
    fs::path cloud() const { return home / "cloud"; }
    fs::path local() const { return home / "data" / "Orvex2"; }

    std::shared_ptr<CloudSyncManager> makeManager(bool configured = true,
                                                  SecretMigration migrateSecrets = {}) {
        PathRoots roots = home.paths().roots();
        if (configured) {
            roots.cloudDirectory = cloud();
        }
        const Paths paths(roots);
        container = std::make_shared<LinuxCloudContainer>(paths.cloudDirectory(), loop);
        return CloudSyncManager::create(paths, container, loop, std::move(migrateSecrets));
    }

    // Runs the loop until a task stops it, or gives up after a bound that only a broken watch
    // ever reaches; true when something stopped it first.
    bool runUntilStopped() {
        bool expired = false;
        TimerHandle bound = loop.asyncAfter(std::chrono::seconds(10), [&] {
            expired = true;
            loop.stop();
        });
        loop.run();
        bound.cancel();
        return !expired;
    }

    // The same for a condition: true when it came about within the bound.
    bool runUntil(const std::function<bool()>& done) { return testing::runLoopUntil(loop, done); }

    TemporaryHome home;
    RunLoop loop;
    std::shared_ptr<LinuxCloudContainer> container;
    LogCapture log;
};

TEST_F(CloudSyncManagerTest, DirectoriesAndStatusFollowTheSyncedFolder) {
    struct Row {
        const char* name;
        bool configured;
        enum { Missing, File, Folder } cloudIs;
        bool signedIn;
        bool syncing;
        const char* status;
    };
    const std::vector<Row> rows{
        {"not configured", false, Row::Folder, false, false,
         "Local only (set ORVEX_CLOUD_DIR to a synced folder to sync)"},
        {"configured but missing", true, Row::Missing, false, false,
         "Local only (set ORVEX_CLOUD_DIR to a synced folder to sync)"},
        {"a file, not a folder", true, Row::File, true, false,
         "The synced folder setting names something that is not a folder"},
        {"a folder", true, Row::Folder, true, true, "Syncing via the synced folder"},
    };
    for (const Row& row : rows) {
        fs::remove_all(cloud());
        if (row.cloudIs == Row::File) {
            writeText(cloud(), "not a folder");
        } else if (row.cloudIs == Row::Folder) {
            fs::create_directories(cloud());
        }
        const auto manager = makeManager(row.configured);
        const fs::path active = row.syncing ? cloud() : local();
        EXPECT_EQ(manager->iCloudAvailable(), row.signedIn) << row.name;
        EXPECT_EQ(manager->iCloudContainerURL().has_value(), row.syncing) << row.name;
        EXPECT_EQ(manager->localDirectory(), local()) << row.name;
        EXPECT_EQ(manager->activeDirectory(), active) << row.name;
        EXPECT_EQ(manager->dataStoreURL(), active / "DataStore.json") << row.name;
        EXPECT_EQ(manager->speechDictionaryURL(), active / "SpeechDictionary.json") << row.name;
        EXPECT_EQ(manager->syncStatus(), row.status) << row.name;
        EXPECT_EQ(manager->dataDirectories(), (DataDirectories{.active = active,
                                                               .local = local(),
                                                               .cloudSignedIn = row.signedIn,
                                                               .cloudConfigured = row.configured}))
            << row.name;
        EXPECT_TRUE(fs::is_directory(local())) << row.name;
    }
}

TEST_F(CloudSyncManagerTest, FirstUseCopiesTheLocalFilesIntoTheSyncedFolder) {
    writeText(local() / "DataStore.json", "store");
    writeText(local() / "SpeechDictionary.json", "[]");
    fs::create_directories(cloud());

    makeManager();
    EXPECT_EQ(readFile(cloud() / "DataStore.json"), "store");
    EXPECT_EQ(readFile(cloud() / "SpeechDictionary.json"), "[]");
    EXPECT_EQ(readFile(local() / "DataStore.json"), "store");
    EXPECT_EQ(readFile(local() / "SpeechDictionary.json"), "[]");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{
                  "[CloudSync] Migrated DataStore.json from local storage to the synced folder",
                  "[CloudSync] Migrated SpeechDictionary.json to the synced folder"}));
}

// The first version in the synced folder is one the sync client may upload at once, so it is
// written only after the credentials are out; a document whose credentials cannot be moved
// stays out of the folder.
TEST_F(CloudSyncManagerTest, FirstUseCopyLeavesNoCredentialInTheSyncedFolder) {
    for (const size_t refused : {size_t{0}, size_t{1}}) {
        SCOPED_TRACE(refused);
        LogCapture rowLog;
        fs::remove_all(cloud());
        fs::create_directories(cloud());
        writeText(local() / "DataStore.json", encodeJsonText(storeNamed("sk-plaintext")));
        makeManager(true, [refused](DataStore& store) {
            if (refused == 0) {
                store.actions.front().name = "marker";
            }
            return refused;
        });
        if (refused == 0) {
            EXPECT_EQ(decodeJsonText<DataStore>(readFile(cloud() / "DataStore.json")),
                      storeNamed("marker"));
        } else {
            EXPECT_FALSE(fs::exists(cloud() / "DataStore.json"));
            EXPECT_EQ(rowLog.count("[CloudSync] Migration failed: 1 credential(s) could not be "
                                   "moved into the secret store"),
                      1u);
        }
        EXPECT_EQ(readFile(local() / "DataStore.json").find("marker"), std::string::npos);
    }
}

TEST_F(CloudSyncManagerTest, SyncedFolderWithADocumentReceivesNothing) {
    writeText(local() / "DataStore.json", "local");
    writeText(local() / "SpeechDictionary.json", "[]");
    writeText(cloud() / "DataStore.json", "remote");

    makeManager();
    EXPECT_EQ(readFile(cloud() / "DataStore.json"), "remote");
    EXPECT_FALSE(fs::exists(cloud() / "SpeechDictionary.json"));
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(CloudSyncManagerTest, FailedDocumentCopyIsLoggedAndTheDictionaryStillCopied) {
    // A folder where the document should be cannot be read as a file.
    fs::create_directories(local() / "DataStore.json");
    writeText(local() / "SpeechDictionary.json", "[]");
    fs::create_directories(cloud());

    makeManager();
    EXPECT_FALSE(fs::exists(cloud() / "DataStore.json"));
    EXPECT_EQ(log.count("[CloudSync] Migration failed: "), 1u);
    EXPECT_EQ(log.count("[CloudSync] Migrated SpeechDictionary.json to the synced folder"), 1u);
    EXPECT_EQ(readFile(cloud() / "SpeechDictionary.json"), "[]");
}

// The log says what is watched. A configured folder that is missing, or that is a file, leaves
// the data local, and a watch waits for a folder to appear there.
TEST_F(CloudSyncManagerTest, MonitoringSaysWhatItWatches) {
    struct Row {
        const char* name;
        bool configured;
        bool file;
        const char* line;
    };
    const Row rows[] = {
        {"not configured", false, false,
         "[CloudSync] No synced folder (ORVEX_CLOUD_DIR is not set) — using local storage only"},
        {"configured but missing", true, false, "[CloudSync] The synced folder "},
        {"a regular file", true, true, "[CloudSync] The synced folder setting names "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture rowLog;
        fs::remove_all(cloud());
        if (row.file) {
            writeText(cloud(), "not a folder");
        }
        const auto manager = makeManager(row.configured);
        manager->startMonitoring();
        EXPECT_EQ(manager->isMonitoring(), row.configured);
        EXPECT_EQ(container->isMonitoring(), row.configured);
        ASSERT_EQ(rowLog.lines().size(), 1u);
        EXPECT_TRUE(rowLog.lines()[0].starts_with(row.line)) << rowLog.lines()[0];
        if (row.file) {
            EXPECT_NE(rowLog.lines()[0].find("which is not a folder"), std::string::npos);
        } else if (row.configured) {
            EXPECT_EQ(rowLog.lines()[0], "[CloudSync] The synced folder " + cloud().string() +
                                             " does not exist — using local storage only");
        }
        manager->stopMonitoring();
        fs::remove_all(cloud());
    }
}

// A synced folder made after start is set up as at start (the local document is copied in) and
// reported; removed and made again, it is reported again and its files are watched anew.
TEST_F(CloudSyncManagerTest, SyncedFolderAppearingLaterIsSetUpAndWatched) {
    writeText(local() / "DataStore.json", encodeJsonText(storeNamed("local")));
    const auto manager = makeManager();
    int appeared = 0;
    int changes = 0;
    manager->onSyncedFolderAppeared = [&] { ++appeared; };
    manager->onRemoteDataChanged = [&] { ++changes; };
    manager->startMonitoring();

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        fs::create_directories(home / "arriving");
        fs::rename(home / "arriving", cloud());
        ASSERT_TRUE(runUntil([&] { return appeared == round; }));
        EXPECT_EQ(decodeJsonText<DataStore>(readFile(cloud() / "DataStore.json")),
                  storeNamed("local"));

        const int before = changes;
        writeText(cloud() / "DataStore.json", encodeJsonText(storeNamed("remote")));
        ASSERT_TRUE(runUntil([&] { return changes > before; }));

        fs::remove_all(cloud());
        ASSERT_TRUE(runUntil([&] {
            return log.count("[CloudSync] The synced folder went away") ==
                   static_cast<size_t>(round);
        }));
    }
}

TEST_F(CloudSyncManagerTest, RemoteJsonChangeReachesTheCallbackOnTheLoop) {
    fs::create_directories(cloud());
    const auto manager = makeManager();
    int calls = 0;
    manager->onRemoteDataChanged = [&] {
        ++calls;
        EXPECT_TRUE(loop.isCurrent());
        loop.stop();
    };
    manager->startMonitoring();
    EXPECT_TRUE(manager->isMonitoring());
    EXPECT_EQ(log.count("[CloudSync] Synced folder available — monitoring " + cloud().string() +
                        " for remote changes"),
              1u);

    // The kernel queues events in order, so the ignored files would be reported before the
    // document if they were reported at all.
    writeText(cloud() / "notes.txt", "ignored");
    writeText(cloud() / "DataStore.json", "from another machine");
    ASSERT_TRUE(runUntilStopped());
    while (loop.performNext()) {
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("[CloudSync] Remote change detected in the synced folder"), 1u);

    // After stopping, the watch's thread is gone: nothing can be queued any more.
    manager->stopMonitoring();
    EXPECT_FALSE(container->isMonitoring());
    writeText(cloud() / "DataStore.json", "again");
    while (loop.performNext()) {
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(CloudSyncManagerTest, AtomicReplacementByASyncClientCountsOnce) {
    fs::create_directories(cloud());
    const auto manager = makeManager();
    int calls = 0;
    manager->onRemoteDataChanged = [&] {
        ++calls;
        loop.stop();
    };
    manager->startMonitoring();
    writeFileAtomically(cloud() / "SpeechDictionary.json", "[]");
    ASSERT_TRUE(runUntilStopped());
    while (loop.performNext()) {
    }
    EXPECT_EQ(calls, 1);
}

TEST_F(CloudSyncManagerTest, SpeechDictionaryReadsOnlyWellFormedFiles) {
    fs::create_directories(cloud());
    const auto manager = makeManager();
    EXPECT_TRUE(manager->loadSpeechDictionary().empty());
    for (const char* text : {"[]", "not json", "{}", R"([{"pattern": 1, "replacement": "x"}])",
                             R"([{"pattern": "a"}])"}) {
        writeText(cloud() / "SpeechDictionary.json", text);
        EXPECT_TRUE(manager->loadSpeechDictionary().empty()) << text;
    }

    const SpeechCorrections entries{{"zeta", "Z"}, {"alpha", "A"}};
    manager->saveSpeechDictionary(entries);
    EXPECT_EQ(readFile(cloud() / "SpeechDictionary.json"),
              R"([{"pattern":"zeta","replacement":"Z"},{"pattern":"alpha","replacement":"A"}])");
    EXPECT_EQ(manager->loadSpeechDictionary(), entries);
    EXPECT_FALSE(fs::exists(local() / "SpeechDictionary.json"));
    // The last file did not decode; saving kept it rather than replacing it.
    size_t kept = 0;
    for (const auto& entry : fs::directory_iterator(cloud())) {
        if (entry.path().filename().string().starts_with("SpeechDictionary.undecodable-")) {
            EXPECT_EQ(readFile(entry.path()), R"([{"pattern": "a"}])");
            ++kept;
        }
    }
    EXPECT_EQ(kept, 1u);

    // Text that cannot be encoded leaves the file as it was.
    manager->saveSpeechDictionary({{"\xff", "x"}});
    EXPECT_EQ(manager->loadSpeechDictionary(), entries);
}

TEST_F(CloudSyncManagerTest, BackupToLocalWritesTheDocumentAndIgnoresErrors) {
    const auto manager = makeManager();
    const DataStore store = storeNamed("Backed up");
    manager->backupToLocal(store);
    EXPECT_EQ(readFile(local() / "DataStore.json"), encodeJsonText(store));

    manager->backupToLocal(storeNamed("\xff"));
    EXPECT_EQ(readFile(local() / "DataStore.json"), encodeJsonText(store));

    fs::remove_all(local());
    manager->backupToLocal(store);
    EXPECT_FALSE(fs::exists(local()));
}

// Signing in or out between two saves moves the next save, because the persistence asks the
// manager for its directories every time.
TEST_F(CloudSyncManagerTest, PersistenceFollowsTheSyncedFolderAsItComesAndGoes) {
    fs::create_directories(cloud());
    const auto manager = makeManager();
    DataPersistence persistence(manager->directoryProvider());

    persistence.save(storeNamed("synced"));
    EXPECT_EQ(decodeJsonText<DataStore>(readFile(cloud() / "DataStore.json")),
              storeNamed("synced"));
    EXPECT_EQ(decodeJsonText<DataStore>(readFile(local() / "DataStore.json")),
              storeNamed("synced"));

    fs::remove_all(cloud());
    persistence.save(storeNamed("local"));
    EXPECT_EQ(decodeJsonText<DataStore>(readFile(local() / "DataStore.json")), storeNamed("local"));
    // While the configured folder is gone the local copy is this machine's own: a reload finds
    // nothing new in it.
    EXPECT_EQ(persistence.load(), std::nullopt);
    EXPECT_EQ(persistence.dataDirectory(), local());
    EXPECT_FALSE(fs::exists(cloud()));
}

}  // namespace
}  // namespace orvex
