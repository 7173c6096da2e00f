#include "persistence/CloudSyncManager.h"

#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "base/AtomicFile.h"
#include "model/DocumentCodec.h"

namespace orvex {

namespace {

std::mutex sharedMutex;
std::shared_ptr<CloudSyncManager> sharedInstance;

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
                                   std::shared_ptr<CloudContainer> container, Executor& mainLoop)
    : localDirectory_(std::move(localDirectory)),
      container_(std::move(container)),
      mainLoop_(mainLoop) {}

CloudSyncManager::~CloudSyncManager() {
    if (isMonitoring()) {
        stopMonitoring();
    }
}

std::shared_ptr<CloudSyncManager> CloudSyncManager::create(
    const Paths& paths, std::shared_ptr<CloudContainer> container, Executor& mainLoop) {
    std::shared_ptr<CloudSyncManager> manager(
        new CloudSyncManager(paths.documentFolder(), std::move(container), mainLoop));
    manager->ensureDirectoriesExist();
    return manager;
}

std::shared_ptr<CloudSyncManager> CloudSyncManager::shared() {
    std::lock_guard lock(sharedMutex);
    return sharedInstance;
}

void CloudSyncManager::setShared(std::shared_ptr<CloudSyncManager> manager) {
    std::lock_guard lock(sharedMutex);
    sharedInstance = std::move(manager);
}

void CloudSyncManager::resetShared() {
    setShared(nullptr);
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
    };
}

std::function<DataDirectories()> CloudSyncManager::directoryProvider() {
    return [self = shared_from_this()] { return self->dataDirectories(); };
}

void CloudSyncManager::ensureDirectoriesExist() {
    // Folders that cannot be made show up as failed loads and saves later, where the user sees
    // them; failing here would only stop the start.
    try {
        createDirectories(localDirectory_);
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
        copyWhole(localStore, *documents / dataStoreFile);
        logger_.log("Migrated DataStore.json from local to iCloud");
    } catch (const std::exception& error) {
        logger_.log(std::string("Migration failed: ") + error.what());
    }
    const std::filesystem::path localDictionary = localDirectory_ / speechDictionaryFile;
    if (fileExists(localDictionary) && !fileExists(*documents / speechDictionaryFile)) {
        try {
            copyWhole(localDictionary, *documents / speechDictionaryFile);
            logger_.log("Migrated SpeechDictionary.json to iCloud");
        } catch (const std::exception&) {
        }
    }
}

void CloudSyncManager::startMonitoring() {
    if (!iCloudAvailable()) {
        logger_.log("iCloud not available — using local storage only");
        return;
    }
    logger_.log("iCloud available — monitoring for remote changes");
    subscription_ =
        container_->onJsonFileChanged.subscribe([weak = weak_from_this()](const std::string&) {
            if (auto self = weak.lock()) {
                self->remoteChangeDetected();
            }
        });
    container_->startMonitoring();
}

void CloudSyncManager::stopMonitoring() {
    subscription_.cancel();
    container_->stopMonitoring();
}

void CloudSyncManager::remoteChangeDetected() {
    logger_.log("Remote change detected from another Mac");
    mainLoop_.post([weak = weak_from_this()] {
        if (auto self = weak.lock(); self && self->onRemoteDataChanged) {
            self->onRemoteDataChanged();
        }
    });
}

std::string CloudSyncManager::syncStatus() const {
    if (!iCloudAvailable()) {
        return "Local only (sign in to iCloud to sync)";
    }
    if (!iCloudContainerURL()) {
        return "iCloud signed in but container not available";
    }
    return "Syncing via iCloud";
}

SpeechCorrections CloudSyncManager::loadSpeechDictionary() const {
    try {
        return decodeSpeechDictionary(readFile(speechDictionaryURL()));
    } catch (const std::exception&) {
        return {};
    }
}

void CloudSyncManager::saveSpeechDictionary(const SpeechCorrections& entries) const {
    try {
        writeFileAtomically(speechDictionaryURL(), encodeSpeechDictionary(entries));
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
