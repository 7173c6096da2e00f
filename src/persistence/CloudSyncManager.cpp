#include "persistence/CloudSyncManager.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "base/UndecodableFile.h"
#include "model/DocumentCodec.h"

namespace orvex {

namespace {

bool fileExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// A sync client may pick up a file while it is being written, so the copy is written the way
// every other file is: whole, under a temporary name, then renamed into place.
void copyWhole(const std::filesystem::path& from, const std::filesystem::path& to) {
    writeFileAtomically(to, readFile(from));
}

}  // namespace

CloudSyncManager::CloudSyncManager(std::filesystem::path localDirectory,
                                   std::shared_ptr<CloudContainer> container, Executor& mainLoop,
                                   SecretMigration migrateSecrets)
    : localDirectory_(std::move(localDirectory)),
      container_(std::move(container)),
      mainLoop_(mainLoop),
      migrateSecrets_(std::move(migrateSecrets)) {}

CloudSyncManager::~CloudSyncManager() {
    if (isMonitoring()) {
        stopMonitoring();
    }
}

std::shared_ptr<CloudSyncManager> CloudSyncManager::create(
    const Paths& paths, std::shared_ptr<CloudContainer> container, Executor& mainLoop,
    SecretMigration migrateSecrets) {
    std::shared_ptr<CloudSyncManager> manager(new CloudSyncManager(
        paths.documentFolder(), std::move(container), mainLoop, std::move(migrateSecrets)));
    manager->ensureDirectoriesExist();
    return manager;
}

bool CloudSyncManager::iCloudAvailable() const {
    return container_->isAvailable();
}

std::optional<std::filesystem::path> CloudSyncManager::iCloudContainerURL() const {
    return container_->containerPath();
}

std::optional<std::filesystem::path> CloudSyncManager::iCloudDocumentsURL() const {
    return iCloudContainerURL();
}

std::filesystem::path CloudSyncManager::activeDirectory() const {
    return iCloudDocumentsURL().value_or(localDirectory_);
}

DataDirectories CloudSyncManager::dataDirectories() const {
    return DataDirectories{
        .active = activeDirectory(),
        .local = localDirectory_,
        .cloudSignedIn = iCloudAvailable(),
        .cloudConfigured = container_->configuredPath().has_value(),
    };
}

std::function<DataDirectories()> CloudSyncManager::directoryProvider() {
    return [self = shared_from_this()] { return self->dataDirectories(); };
}

void CloudSyncManager::ensureDirectoriesExist() {
    // Folders that cannot be made show up as failed loads and saves later, where the user sees
    // them; failing here would only stop the start.
    try {
        createPrivateFolder(localDirectory_);
    } catch (const std::exception&) {
    }
    const std::optional<std::filesystem::path> documents = iCloudDocumentsURL();
    if (!documents) {
        return;
    }
    try {
        createDirectories(*documents);
    } catch (const std::exception&) {
    }

    const std::filesystem::path localStore = localDirectory_ / dataStoreFile;
    if (fileExists(*documents / dataStoreFile) || !fileExists(localStore)) {
        return;
    }
    try {
        copyDocument(localStore, *documents / dataStoreFile);
        logger_.log("Migrated DataStore.json from local storage to the synced folder");
    } catch (const std::exception& error) {
        logger_.log(std::string("Migration failed: ") + error.what());
    }
    const std::filesystem::path localDictionary = localDirectory_ / speechDictionaryFile;
    if (fileExists(localDictionary) && !fileExists(*documents / speechDictionaryFile)) {
        try {
            copyWhole(localDictionary, *documents / speechDictionaryFile);
            logger_.log("Migrated SpeechDictionary.json to the synced folder");
        } catch (const std::exception&) {
        }
    }
}

void CloudSyncManager::copyDocument(const std::filesystem::path& from,
                                    const std::filesystem::path& to) const {
    if (!migrateSecrets_) {
        copyWhole(from, to);
        return;
    }
    // The first version in the synced folder may be uploaded at once, so the credentials leave
    // the document before it is written there, not at the first save.
    DataStore store = decodeJsonText<DataStore>(readFile(from));
    if (const size_t plaintext = migrateSecrets_(store); plaintext > 0) {
        throw std::runtime_error(std::to_string(plaintext) +
                                 " credential(s) could not be moved into the secret store, so "
                                 "the document stays in the local folder");
    }
    writeFileAtomically(to, encodeJsonText(store));
}

void CloudSyncManager::startMonitoring() {
    const std::optional<std::filesystem::path> configured = container_->configuredPath();
    if (!configured) {
        logger_.log("No synced folder (ORVEX_CLOUD_DIR is not set) — using local storage only");
    } else if (!iCloudAvailable()) {
        logger_.log("The synced folder " + configured->string() +
                    " does not exist — using local storage only");
    } else if (!iCloudContainerURL()) {
        // Something other than a folder stands at the configured path: there is nothing to
        // watch in it, and saying "monitoring" would hide that the data is not syncing.
        logger_.log("The synced folder setting names " + configured.value_or("").string() +
                    ", which is not a folder — using local storage only");
    } else {
        logger_.log("Synced folder available — monitoring " + configured->string() +
                    " for remote changes");
    }
    if (!configured) {
        return;
    }
    subscription_ =
        container_->onJsonFileChanged.subscribe([weak = weak_from_this()](const std::string&) {
            if (auto self = weak.lock()) {
                self->remoteChangeDetected();
            }
        });
    availabilitySubscription_ = container_->onFolderAvailabilityChanged.subscribe(
        [weak = weak_from_this()](bool available) {
            if (auto self = weak.lock()) {
                self->folderAvailabilityChanged(available);
            }
        });
    container_->startMonitoring();
}

void CloudSyncManager::stopMonitoring() {
    subscription_.cancel();
    availabilitySubscription_.cancel();
    container_->stopMonitoring();
}

void CloudSyncManager::folderAvailabilityChanged(bool available) {
    if (!available) {
        logger_.log("The synced folder went away — using local storage only");
        return;
    }
    // Set up as at start (the local document is copied in when the folder has none), then the
    // application compares the two versions before anything of its own is written there.
    logger_.log("Synced folder available — monitoring " +
                container_->configuredPath().value_or("").string() + " for remote changes");
    ensureDirectoriesExist();
    if (onSyncedFolderAppeared) {
        onSyncedFolderAppeared();
    }
}

void CloudSyncManager::remoteChangeDetected() {
    logger_.log("Remote change detected in the synced folder");
    mainLoop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->onRemoteDataChanged) {
            self->onRemoteDataChanged();
        }
    });
}

std::string CloudSyncManager::syncStatus() const {
    if (!iCloudAvailable()) {
        return "Local only (set ORVEX_CLOUD_DIR to a synced folder to sync)";
    }
    if (!iCloudContainerURL()) {
        return "The synced folder setting names something that is not a folder";
    }
    return "Syncing via the synced folder";
}

SpeechCorrections CloudSyncManager::loadSpeechDictionary() const {
    try {
        return decodeSpeechDictionary(readFile(speechDictionaryURL()));
    } catch (const std::exception&) {
        return {};
    }
}

void CloudSyncManager::saveSpeechDictionary(const SpeechCorrections& entries) const {
    const std::filesystem::path file = speechDictionaryURL();
    // A dictionary that does not decode read as empty; it still holds the user's entries, so it
    // is kept aside rather than replaced.
    try {
        const std::string text = readFile(file);
        if (!text.empty()) {
            (void)decodeSpeechDictionary(text);
        }
    } catch (const FileError&) {
    } catch (const std::exception& error) {
        if (!setAsideUndecodableFile(file, error.what(), "CloudSync")) {
            return;
        }
    }
    try {
        writeFileAtomically(file, encodeSpeechDictionary(entries));
    } catch (const std::exception&) {
    }
}

void CloudSyncManager::backupToLocal(const DataStore& store) const {
    try {
        writeFileAtomically(localDirectory_ / dataStoreFile, encodeJsonText(store));
    } catch (const std::exception&) {
    }
}

}  // namespace orvex
