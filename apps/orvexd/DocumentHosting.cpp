#include "DocumentHosting.h"

#include "engine/CloudSyncEventSource.h"
#include "engine/OXEngine.h"
#include "persistence/CloudSyncManager.h"
#include "persistence/DataPersistence.h"

namespace orvex {

DocumentHosting DocumentHosting::create(const Paths& paths, const Platform& platform,
                                        RunLoop& loop) {
    DocumentHosting hosting;
    hosting.cloud = CloudSyncManager::create(paths, platform.cloudContainer, loop);
    CloudSyncManager::setShared(hosting.cloud);

    // Credentials never reach the file: every save moves plaintext ones into the secret store
    // first, leaving markers in the document.
    hosting.persistence = std::make_shared<DataPersistence>(
        hosting.cloud->directoryProvider(),
        [](DataStore& store) { OXEngine::migrateSecretsToKeychain(store); });

    std::shared_ptr<DataPersistence> persistence = hosting.persistence;
    hosting.storage.loadAtStart = [persistence] { return persistence->loadOrMigrate(); };
    hosting.storage.load = [persistence] { return persistence->load(); };
    hosting.storage.modificationDate = [persistence] {
        return persistence->storeModificationDate();
    };
    hosting.storage.save = [persistence](const DataStore& store) { persistence->save(store); };

    hosting.cloudEvents = std::make_shared<CloudSyncEventSource>(hosting.cloud);
    return hosting;
}

}  // namespace orvex
