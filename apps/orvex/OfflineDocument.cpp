/*
 * Works on the document files in this process when no daemon does it. The two paths that write
 * prepare the folders, take the instance lock and only then build DocumentFiles, whose persistence
 * object loads and saves. The lock is declared before that object, so it is released only after
 * the object is gone. Importing is an edit that merges a bundle; reading takes no lock and saves
 * nothing through these functions.
 */
#include "OfflineDocument.h"

#include <memory>
#include <stdexcept>

#include "base/AtomicFile.h"
#include "base/Clock.h"
#include "base/InstanceLock.h"
#include "base/OwnerOnlySocket.h"
#include "base/RunLoop.h"
#include "control/ExchangeControlRequests.h"
#include "engine/PersistedDocumentStorage.h"
#include "model/DocumentCodec.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"
#include "persistence/LegacyAppDetector.h"
#include "persistence/LegacyPlistReader.h"
#include "platform/linux/LinuxCloudContainer.h"
#include "platform/linux/SecretServiceStore.h"
#include "secrets/KeychainSecretBackend.h"
#include "secrets/SecretBackend.h"

namespace orvex::cli {
namespace {

// The daemon's hold on the document files, built the way orvexd builds it: the same synced
// folder, the same credential migration into the same secret store, the same first-start
// migration of the earlier application's data. The loop is never run: the synced folder is not
// watched here.
struct DocumentFiles {
    // Declared first so that it is destroyed last: the cloud objects built below are handed this
    // loop.
    RunLoop loop;
    std::shared_ptr<CloudSyncManager> cloud;
    std::shared_ptr<DataPersistence> persistence;

    explicit DocumentFiles(const Paths& paths) {
        // The shared secret backend is set before the migration is obtained and before any
        // document is loaded or saved.
        SecretBackend::setShared(std::make_shared<KeychainSecretBackend>(makeSecretStore(paths)));
        const SecretMigration migrateSecrets = engineSecretMigration();
        cloud = CloudSyncManager::create(
            paths, std::make_shared<LinuxCloudContainer>(paths.cloudDirectory(), loop), loop,
            migrateSecrets);
        persistence = std::make_shared<DataPersistence>(cloud->directoryProvider(), migrateSecrets,
                                                        std::make_shared<LegacyPlistReader>(paths));
    }
};

}  // namespace

nlohmann::json editWithoutDaemon(const Paths& paths, const std::string& holder,
                                 const std::function<nlohmann::json(DataStore&)>& edit,
                                 const std::function<void()>& onSaveFailed) {
    prepareOwnerOnlyFolder(paths.supportFolder());
    createPrivateFolder(paths.documentFolder());
    const InstanceLock lock(LegacyAppDetector::instanceLockFile(paths), holder);
    DocumentFiles files(paths);
    DataStore store = files.persistence->loadOrMigrate();
    nlohmann::json answer = edit(store);
    // An answer without "changed" counts as unchanged, so nothing is saved; the document's path
    // and the notices are still added.
    if (answer.value("changed", false)) {
        try {
            files.persistence->save(store);
        } catch (const SyncWithheldError&) {
            // The local copy holds the change: it stands.
            throw;
        } catch (...) {
            // An empty std::function would throw when called and replace the save error, hence the
            // test.
            if (onSaveFailed) {
                onSaveFailed();
            }
            throw;
        }
    }
    nlohmann::json notices = nlohmann::json::array();
    // Taken after the save, so that what loading and saving both had to say is included.
    for (std::string& notice : files.persistence->takeNotices()) {
        notices.push_back(std::move(notice));
    }
    answer["notices"] = std::move(notices);
    answer["document"] =
        (files.persistence->dataDirectory() / DataPersistence::kDataStoreFileName).string();
    return answer;
}

nlohmann::json importWithoutDaemon(const Paths& paths, std::string_view bundle) {
    return editWithoutDaemon(paths, "orvex import", [bundle](DataStore& store) {
        return importIntoStore(store, bundle, SystemClock::instance().wallNow());
    });
}

std::filesystem::path writeStarterWithoutDaemon(const Paths& paths, std::string_view text) {
    prepareOwnerOnlyFolder(paths.supportFolder());
    createPrivateFolder(paths.documentFolder());
    const InstanceLock lock(LegacyAppDetector::instanceLockFile(paths), "orvex init");
    DocumentFiles files(paths);
    const auto file = files.persistence->dataDirectory() / DataPersistence::kDataStoreFileName;
    std::error_code error;
    // When the check itself fails, exists() answers false and sets the error; that counts as a
    // document being there, so an unreadable folder leads to a refusal, not an overwrite.
    if (std::filesystem::exists(file, error) || error) {
        throw DocumentExistsError(file);
    }
    // The text is decoded before save() is entered, so text that does not decode throws with no
    // file written.
    files.persistence->save(decodeJsonText<DataStore>(text));
    return file;
}

DataStore readWithoutDaemon(const Paths& paths) {
    DocumentFiles files(paths);
    // Uses load(), not loadOrMigrate() as an edit does, so finding no document ends in the error
    // below.
    if (std::optional<DataStore> store = files.persistence->load()) {
        return std::move(*store);
    }
    throw std::runtime_error(
        "there is no document at " +
        (files.persistence->dataDirectory() / DataPersistence::kDataStoreFileName).string() +
        " yet, and no orvexd is running");
}

}  // namespace orvex::cli
