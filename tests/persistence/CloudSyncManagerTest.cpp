#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "model/DocumentCodec.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "support/LogCapture.h"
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

    std::shared_ptr<CloudSyncManager> makeManager(bool configured = true) {
        PathRoots roots = home.paths().roots();
        if (configured) {
            roots.cloudDirectory = cloud();
        }
        const Paths paths(roots);
        container = std::make_shared<LinuxCloudContainer>(paths.cloudDirectory(), loop);
        return CloudSyncManager::create(paths, container, loop);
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
         "Local only (sign in to iCloud to sync)"},
        {"configured but missing", true, Row::Missing, false, false,
         "Local only (sign in to iCloud to sync)"},
        {"a file, not a folder", true, Row::File, true, false,
         "iCloud signed in but container not available"},
        {"a folder", true, Row::Folder, true, true, "Syncing via iCloud"},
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
        EXPECT_EQ(
            manager->dataDirectories(),
            (DataDirectories{.active = active, .local = local(), .cloudSignedIn = row.signedIn}))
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
              (std::vector<std::string>{"[CloudSync] Migrated DataStore.json from local to iCloud",
                                        "[CloudSync] Migrated SpeechDictionary.json to iCloud"}));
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
    EXPECT_EQ(log.count("[CloudSync] Migrated SpeechDictionary.json to iCloud"), 1u);
    EXPECT_EQ(readFile(cloud() / "SpeechDictionary.json"), "[]");
}

TEST_F(CloudSyncManagerTest, WithoutASyncedFolderMonitoringOnlySaysSo) {
    writeText(local() / "DataStore.json", "store");
    const auto manager = makeManager();
    manager->startMonitoring();
    EXPECT_FALSE(manager->isMonitoring());
    EXPECT_FALSE(container->isMonitoring());
    EXPECT_FALSE(fs::exists(cloud()));
    EXPECT_EQ(
        log.lines(),
        (std::vector<std::string>{"[CloudSync] iCloud not available — using local storage only"}));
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
    EXPECT_EQ(log.count("[CloudSync] iCloud available — monitoring for remote changes"), 1u);

    // The kernel queues events in order, so the ignored files would be reported before the
    // document if they were reported at all.
    writeText(cloud() / "notes.txt", "ignored");
    writeText(cloud() / "DataStore.json", "from another machine");
    ASSERT_TRUE(runUntilStopped());
    while (loop.performNext()) {
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(log.count("[CloudSync] Remote change detected from another Mac"), 1u);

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
    EXPECT_EQ(persistence.load(), storeNamed("local"));
    EXPECT_EQ(persistence.dataDirectory(), local());
    EXPECT_FALSE(fs::exists(cloud()));
}

TEST_F(CloudSyncManagerTest, SharedInstanceIsTheInstalledOne) {
    const auto manager = makeManager();
    CloudSyncManager::setShared(manager);
    EXPECT_EQ(CloudSyncManager::shared(), manager);
    CloudSyncManager::resetShared();
    EXPECT_EQ(CloudSyncManager::shared(), nullptr);
}

}  // namespace
}  // namespace orvex
