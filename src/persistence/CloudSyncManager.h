#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/Executor.h"
#include "base/Paths.h"
#include "base/SystemLog.h"
#include "model/DataStore.h"
#include "persistence/DataDirectories.h"
#include "persistence/SecretMigration.h"
#include "persistence/SpeechCorrectionEntry.h"
#include "platform/CloudContainer.h"
#include "platform/EventChannel.h"

namespace orvex {

// Decides where the data files live: in the synced folder while the user has one (the stand-in
// for being signed in to the sync service), else in the local folder. The first time a synced
// folder is used it receives a copy of the local files; every save leaves a local copy too.
// It also reads and writes the speech correction dictionary and reports changes made to the
// synced files elsewhere. It holds no copy of the document: DataPersistence reads and writes
// "DataStore.json" in the directories it names, which are asked of the container on every use,
// so a folder that appears or goes away changes where the next load and save go.
//
// Threads: it belongs to the main loop; create it, monitor and set onRemoteDataChanged there.
// The directory and file operations run on the caller's thread and may be called from any.
class CloudSyncManager : public std::enable_shared_from_this<CloudSyncManager> {
  public:
    static constexpr const char* containerID = "iCloud.com.fernwick.orvexpro";
    static constexpr const char* dataStoreFile = "DataStore.json";
    static constexpr const char* speechDictionaryFile = "SpeechDictionary.json";

    // Builds a manager over the local document folder of `paths` and the platform's synced
    // folder, and runs ensureDirectoriesExist() once. Change reports are queued on `mainLoop`.
    // The document is copied into the synced folder only through `migrateSecrets`, so that no
    // version the sync client may upload holds a credential; without it, it is copied as is.
    static std::shared_ptr<CloudSyncManager> create(const Paths& paths,
                                                    std::shared_ptr<CloudContainer> container,
                                                    Executor& mainLoop,
                                                    SecretMigration migrateSecrets = {});
    ~CloudSyncManager();
    CloudSyncManager(const CloudSyncManager&) = delete;
    CloudSyncManager& operator=(const CloudSyncManager&) = delete;

    // True when a synced folder is configured and exists: the user is "signed in".
    bool iCloudAvailable() const;
    // The synced folder, when it exists as a folder.
    std::optional<std::filesystem::path> iCloudContainerURL() const;
    // The folder the synced documents go to: the synced folder itself, so that a folder the
    // user picked holds the files directly.
    std::optional<std::filesystem::path> iCloudDocumentsURL() const;
    const std::filesystem::path& localDirectory() const { return localDirectory_; }
    // The synced documents folder when there is one, else the local folder.
    std::filesystem::path activeDirectory() const;
    std::filesystem::path dataStoreURL() const { return activeDirectory() / dataStoreFile; }
    std::filesystem::path speechDictionaryURL() const {
        return activeDirectory() / speechDictionaryFile;
    }
    // The directories DataPersistence works in, as they are now.
    DataDirectories dataDirectories() const;
    // A provider for DataPersistence that asks this manager again on every use.
    std::function<DataDirectories()> directoryProvider();

    // Creates the local and synced folders and, the first time a synced folder without a
    // document is used, copies the local document (and speech dictionary) into it. Copies,
    // never moves: the local files stay. The document's credentials are moved into the secret
    // store on the way; one that the store refuses keeps the document out of the synced folder.
    void ensureDirectoriesExist();

    // Watches the synced folder's ".json" files; each change is logged and queues a call of
    // onRemoteDataChanged on the main loop. This machine's own saves count as changes too: the
    // reload that follows tells them apart by content. A configured folder that is missing is
    // waited for: when it appears (or is made again after being removed) it is set up as at
    // start and onSyncedFolderAppeared is called on the main loop.
    void startMonitoring();
    void stopMonitoring();
    bool isMonitoring() const { return subscription_.isActive(); }
    // Set by the application to reload its document.
    std::function<void()> onRemoteDataChanged{};
    // Set by the application to compare its document with the synced folder's, as at start.
    std::function<void()> onSyncedFolderAppeared{};

    // One line for the settings: local only, signed in without a usable folder, or syncing.
    std::string syncStatus() const;

    // The speech dictionary of the active directory; empty when the file is missing, unreadable
    // or not a dictionary. Saving replaces the file atomically and ignores every error.
    SpeechCorrections loadSpeechDictionary() const;
    void saveSpeechDictionary(const SpeechCorrections& entries) const;

    // Writes the document to the local "DataStore.json" as DataPersistence writes it. The local
    // folder is not created here, and every error is ignored: the local copy is a convenience
    // beside the synced one.
    void backupToLocal(const DataStore& store) const;

  private:
    CloudSyncManager(std::filesystem::path localDirectory,
                     std::shared_ptr<CloudContainer> container, Executor& mainLoop,
                     SecretMigration migrateSecrets);

    void remoteChangeDetected();
    void folderAvailabilityChanged(bool available);
    void copyDocument(const std::filesystem::path& from, const std::filesystem::path& to) const;

    std::filesystem::path localDirectory_;
    std::shared_ptr<CloudContainer> container_;
    Executor& mainLoop_;
    SecretMigration migrateSecrets_;
    Logger logger_{"CloudSync"};
    // Stands for the running metadata query: present while monitoring.
    Subscription subscription_{};
    Subscription availabilitySubscription_{};
};

}  // namespace orvex
