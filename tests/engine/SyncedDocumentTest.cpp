// The engine's document on a synced folder, through real files and the real inotify watch: a
// test plays the sync client, which renames another machine's copy into place and keeps that
// machine's (older) modification time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "base/AtomicFile.h"
#include "base/RunLoop.h"
#include "engine/CloudSyncEventSource.h"
#include "engine/OXEngine.h"
#include "engine/PersistedDocumentStorage.h"
#include "model/DocumentCodec.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "plugins/PluginClassNames.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/SecretMarker.h"
#include "support/LogCapture.h"
#include "support/LoopWait.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr const char* kSecret = "sk-live-PLAINTEXT-4711";

// A secret store that refuses every value, as a locked or broken one does.
class RefusingBackend final : public SecretBackend {
  public:
    std::optional<std::string> load(const std::string&) override { return std::nullopt; }
    bool save(const std::string&, const std::string&) override { return false; }
    bool remove(const std::string&) override { return false; }
};

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    writeFileAtomically(path, text);
}

DataStore documentWith(std::initializer_list<std::string> names) {
    DataStore store;
    for (const std::string& name : names) {
        const EntityID action = store.takeNextID(EntityKind::action);
        store.actions.push_back(Action{.id = action, .name = name, .pluginClass = "Record"});
        const EntityID shortcut = store.takeNextID(EntityKind::shortcut);
        store.shortcuts.push_back(
            Shortcut{.id = shortcut, .name = name, .actions = {ActionReference{.id = action}}});
    }
    return store;
}

std::set<std::string> shortcutNames(const DataStore& store) {
    std::set<std::string> names;
    for (const Shortcut& shortcut : store.shortcuts) {
        names.insert(shortcut.name);
    }
    return names;
}

DataStore readDocument(const fs::path& file) {
    return decodeJsonText<DataStore>(readFile(file));
}

class SyncedDocumentTest : public ::testing::Test {
  protected:
    fs::path cloud() const { return home / "cloud"; }
    fs::path local() const { return home / "data" / "Orvex2"; }
    fs::path cloudFile() const { return cloud() / "DataStore.json"; }
    fs::path localFile() const { return local() / "DataStore.json"; }

    void SetUp() override { SecretBackend::setShared(backend); }
    void TearDown() override {
        stopEngine();
        SecretBackend::setShared(nullptr);
    }

    // Builds the daemon's document hosting over the temporary home and lets the engine start.
    void startEngine() {
        PathRoots roots = home.paths().roots();
        roots.cloudDirectory = cloud();
        const Paths paths(roots);
        platform.cloudContainer = std::make_shared<LinuxCloudContainer>(cloud(), loop);
        cloudManager =
            CloudSyncManager::create(paths, platform.cloudContainer, loop, engineSecretMigration());
        persistence = std::make_shared<DataPersistence>(cloudManager->directoryProvider(),
                                                        engineSecretMigration());
        OXEngineConfiguration configuration;
        configuration.storage = persistedDocumentStorage(persistence);
        configuration.worker = &loop;
        configuration.debugLogWritesFile = false;
        engine = OXEngine::create(loop, platform, paths, configuration);
        engine->addEventSource(std::make_shared<CloudSyncEventSource>(cloudManager));
        watched = platform.cloudContainer->onJsonFileChanged.subscribe(
            [this](const std::string& name) { seen.insert(name); });
        drain();
    }

    void stopEngine() {
        if (engine) {
            engine->stop();
            drain();
        }
        watched.cancel();
        engine.reset();
        OXEngine::resetShared();
        cloudManager.reset();
        persistence.reset();
    }

    // What the sync client does with another machine's copy: written whole beside the target,
    // given that machine's modification time (a day ago), then renamed into place.
    void syncClientDelivers(const DataStore& store) {
        const fs::path staging = cloud() / ".syncing-DataStore";
        writeFileAtomically(staging, encodeJsonText(store));
        fs::last_write_time(staging, fs::file_time_type::clock::now() - std::chrono::hours(24));
        fs::rename(staging, cloudFile());
    }

    // The bridge's way of editing: read, change and save in one turn of the main loop; a
    // failed save leaves the edit in memory.
    void editHere(const std::string& name) {
        DataStore edited = engine->dataStore();
        const EntityID id = edited.takeNextID(EntityKind::shortcut);
        edited.shortcuts.push_back(Shortcut{.id = id, .name = name});
        engine->setDataStore(std::move(edited));
        try {
            engine->save();
        } catch (const std::exception&) {
        }
    }

    // Runs what is ready on the loop.
    void drain() {
        while (loop.performNext()) {
        }
    }

    // Waits until the watch has delivered everything that happened in the synced folder so far:
    // a marker file is written last, and the kernel reports events in order.
    void settle() {
        const std::string marker = "settle-" + std::to_string(++settles) + ".json";
        std::ofstream(cloud() / marker) << "{}";
        ASSERT_TRUE(runUntil([&] { return seen.contains(marker); })) << "no event for " << marker;
        drain();
    }

    // Runs the loop until `done`, within a bound that only a broken watch reaches (the kernel's
    // events take real time to arrive).
    bool runUntil(const std::function<bool()>& done) { return testing::runLoopUntil(loop, done); }

    std::vector<fs::path> conflictCopies() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(local())) {
            if (entry.path().filename().string().starts_with("DataStore.conflict-")) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    std::vector<std::string> activity() {
        drain();
        std::vector<std::string> lines;
        for (const auto& entry : engine->executionLog().entries()) {
            lines.push_back(entry.message);
        }
        return lines;
    }

    // No file anywhere in the synced folder (documents, temporary files, copies) holds it.
    void expectNowhereInTheSyncedFolder(const std::string& secret) {
        if (!fs::exists(cloud())) {
            return;
        }
        for (const auto& entry : fs::recursive_directory_iterator(cloud())) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readFile(entry.path()).find(secret), std::string::npos) << entry.path();
            }
        }
    }

    testing::TemporaryHome home;
    testing::LogCapture log;
    RunLoop loop;
    Platform platform = fake::makeFakePlatform(loop);
    std::shared_ptr<InMemorySecretBackend> backend = std::make_shared<InMemorySecretBackend>();
    std::shared_ptr<CloudSyncManager> cloudManager;
    std::shared_ptr<DataPersistence> persistence;
    std::shared_ptr<OXEngine> engine;
    std::set<std::string> seen;
    Subscription watched;
    int settles = 0;
};

// However the other machine's copy and an edit here interleave, both survive: the edit in the
// document, the other copy either merged under it (taken in first) or kept as a conflict copy.
TEST_F(SyncedDocumentTest, EditRacingARemoteCopyLosesNeitherSide) {
    for (const bool editFirst : {true, false}) {
        SCOPED_TRACE(editFirst ? "edit before the change notice" : "change notice first");
        fs::remove_all(home.root());
        fs::create_directories(cloud());
        writeText(cloudFile(), encodeJsonText(documentWith({"Base"})));
        startEngine();

        syncClientDelivers(documentWith({"Base", "Remote"}));
        if (!editFirst) {
            settle();
        }
        editHere("Local");
        settle();

        EXPECT_TRUE(shortcutNames(engine->dataStore()).contains("Local"));
        EXPECT_EQ(shortcutNames(readDocument(cloudFile())), shortcutNames(engine->dataStore()));
        std::set<std::string> everywhere = shortcutNames(engine->dataStore());
        for (const fs::path& copy : conflictCopies()) {
            everywhere.merge(shortcutNames(readDocument(copy)));
        }
        EXPECT_TRUE(everywhere.contains("Remote"));
        if (editFirst) {
            ASSERT_EQ(conflictCopies().size(), 1u);
            EXPECT_THAT(activity(), Contains(HasSubstr(conflictCopies()[0].string())));
        } else {
            EXPECT_THAT(conflictCopies(), IsEmpty());
            EXPECT_EQ(shortcutNames(engine->dataStore()),
                      (std::set<std::string>{"Base", "Remote", "Local"}));
        }
        stopEngine();
    }
}

// The other machine's copy carries its own, older modification time; with nothing edited here it
// is taken in, the local copy follows it, and the next edit here builds on it. A deletion made
// there stays deleted after a restart.
TEST_F(SyncedDocumentTest, OlderRemoteCopyIsTakenInAndSurvivesARestart) {
    fs::create_directories(cloud());
    writeText(cloudFile(), encodeJsonText(documentWith({"Keep", "Drop"})));
    startEngine();
    editHere("Earlier edit");

    DataStore remote = engine->dataStore();
    std::erase_if(remote.shortcuts, [](const Shortcut& s) { return s.name == "Drop"; });
    syncClientDelivers(remote);
    settle();
    EXPECT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"Keep", "Earlier edit"}));
    EXPECT_EQ(shortcutNames(readDocument(localFile())), shortcutNames(remote));

    stopEngine();
    startEngine();
    EXPECT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"Keep", "Earlier edit"}));
    EXPECT_EQ(shortcutNames(readDocument(cloudFile())), shortcutNames(remote));

    editHere("Later edit");
    EXPECT_EQ(shortcutNames(readDocument(cloudFile())),
              (std::set<std::string>{"Keep", "Earlier edit", "Later edit"}));
    EXPECT_THAT(conflictCopies(), IsEmpty());
}

// A synced folder that appears after start (made or mounted after log-in) is compared with the
// document before anything is written there: the richer version stays, the other is kept, and
// the folder is watched from then on.
TEST_F(SyncedDocumentTest, SyncedFolderAppearingAfterStartIsComparedThenWatched) {
    struct Row {
        const char* name;
        std::optional<DataStore> inFolder;
        std::set<std::string> document;
        size_t conflicts;
    };
    const Row rows[] = {
        {"empty folder", std::nullopt, {"Mine 1", "Mine 2"}, 0},
        {"poorer copy there", documentWith({"Theirs"}), {"Mine 1", "Mine 2"}, 1},
        {"richer copy there",
         documentWith({"Theirs 1", "Theirs 2", "Theirs 3"}),
         {"Theirs 1", "Theirs 2", "Theirs 3"},
         1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(home.root());
        writeText(localFile(), encodeJsonText(documentWith({"Mine 1", "Mine 2"})));
        startEngine();
        ASSERT_TRUE(platform.cloudContainer->isMonitoring());

        const fs::path arriving = home / "arriving";
        fs::create_directories(arriving);
        if (row.inFolder) {
            writeText(arriving / "DataStore.json", encodeJsonText(*row.inFolder));
        }
        const size_t appeared = log.count("[CloudSync] Synced folder available");
        fs::rename(arriving, cloud());
        ASSERT_TRUE(
            runUntil([&] { return log.count("[CloudSync] Synced folder available") > appeared; }));
        settle();

        EXPECT_EQ(shortcutNames(engine->dataStore()), row.document);
        EXPECT_EQ(shortcutNames(readDocument(cloudFile())), row.document);
        EXPECT_EQ(conflictCopies().size(), row.conflicts);

        syncClientDelivers(documentWith({"Later"}));
        settle();
        EXPECT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"Later"}));
        stopEngine();
    }
}

// Removing the synced folder (a sync client resetting it) and making it again does not end the
// watch: the document is read again, and later changes still arrive. Meanwhile the older local
// copy is never taken for news.
TEST_F(SyncedDocumentTest, WatchSurvivesTheSyncedFolderBeingRemovedAndMadeAgain) {
    fs::create_directories(cloud());
    writeText(cloudFile(), encodeJsonText(documentWith({"One"})));
    writeText(localFile(), encodeJsonText(documentWith({"Older"})));
    startEngine();
    ASSERT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"One"}));

    fs::remove_all(cloud());
    ASSERT_TRUE(
        runUntil([&] { return log.count("[CloudSync] The synced folder went away") == 1; }));
    drain();
    EXPECT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"One"}));
    const fs::path arriving = home / "arriving";
    writeText(arriving / "DataStore.json", encodeJsonText(documentWith({"One", "Two"})));
    fs::rename(arriving, cloud());
    ASSERT_TRUE(runUntil([&] { return shortcutNames(engine->dataStore()).contains("Two"); }));

    syncClientDelivers(documentWith({"One", "Two", "Three"}));
    settle();
    EXPECT_EQ(shortcutNames(engine->dataStore()), (std::set<std::string>{"One", "Two", "Three"}));
}

// The credential of a local document never reaches the synced folder, in any version it passes
// through: it is moved into the secret store before the first copy, once, under one account.
// When the store refuses it, it stays in the local document only, and the user is told.
TEST_F(SyncedDocumentTest, CredentialsNeverReachTheSyncedFolder) {
    for (const bool storeTakesIt : {true, false}) {
        SCOPED_TRACE(storeTakesIt ? "store takes it" : "store refuses it");
        fs::remove_all(home.root());
        backend = std::make_shared<InMemorySecretBackend>();
        if (storeTakesIt) {
            SecretBackend::setShared(backend);
        } else {
            SecretBackend::setShared(std::make_shared<RefusingBackend>());
        }
        DataStore document = documentWith({"Ask"});
        document.actions[0].pluginClass = std::string(plugin_class::aiAction);
        document.actions[0].params["apiKey"] = kSecret;
        writeText(localFile(), encodeJsonText(document));
        fs::create_directories(cloud());

        startEngine();
        expectNowhereInTheSyncedFolder(kSecret);
        editHere("After start");
        expectNowhereInTheSyncedFolder(kSecret);

        if (storeTakesIt) {
            EXPECT_EQ(backend->contents().size(), 1u);
            const std::string marker =
                *readDocument(cloudFile()).actions[0].params.at("apiKey").stringValue();
            EXPECT_TRUE(SecretMarker::isMarker(marker));
            // A replaced credential leaves no account behind.
            DataStore edited = engine->dataStore();
            edited.actions[0].params["apiKey"] = "sk-live-REPLACED";
            engine->setDataStore(std::move(edited));
            engine->save();
            ASSERT_EQ(backend->contents().size(), 1u);
            EXPECT_EQ(backend->contents().begin()->second, "sk-live-REPLACED");
        } else {
            EXPECT_NE(readFile(localFile()).find(kSecret), std::string::npos);
            EXPECT_THAT(activity(),
                        Contains(HasSubstr("could not be moved into the secret store")));
            for (const std::string& line : log.lines()) {
                EXPECT_EQ(line.find(kSecret), std::string::npos) << line;
            }
        }
        stopEngine();
    }
}

// A document that does not decode (one field of the wrong type) is neither taken for absent nor
// written over: its bytes are kept under a name that says so, the reason is logged, the user is
// told, and the next edit starts a new file beside it.
TEST_F(SyncedDocumentTest, UndecodableDocumentIsKeptAsideAndReported) {
    fs::create_directories(cloud());
    std::string text = encodeJsonText(documentWith({"One", "Two"}));
    const auto id = text.find("\"id\": 1");
    ASSERT_NE(id, std::string::npos);
    text.replace(id, 7, "\"id\": \"1\"");
    writeText(cloudFile(), text);

    startEngine();
    editHere("New");
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(cloud())) {
        if (entry.path().filename().string().starts_with("DataStore.undecodable-")) {
            kept.push_back(entry.path());
        }
    }
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), text);
    EXPECT_THAT(activity(), Contains(HasSubstr(kept[0].string())));
    EXPECT_THAT(log.lines(), Contains(HasSubstr(cloudFile().string() + " does not decode (")));
    EXPECT_EQ(shortcutNames(readDocument(cloudFile())), (std::set<std::string>{"New"}));
}

}  // namespace
}  // namespace orvex
