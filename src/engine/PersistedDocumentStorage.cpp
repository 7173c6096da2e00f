#include "engine/PersistedDocumentStorage.h"

#include "engine/DocumentSecrets.h"

namespace orvex {

DocumentStorage persistedDocumentStorage(std::shared_ptr<DataPersistence> persistence) {
    DocumentStorage storage;
    storage.loadAtStart = [persistence] { return persistence->loadOrMigrate(); };
    storage.load = [persistence] { return persistence->load(); };
    storage.save = [persistence](const DataStore& store) { persistence->save(store); };
    storage.keepLocalCopy = [persistence](const DataStore& store) {
        persistence->keepLocalCopy(store);
    };
    storage.keepConflictCopy = [persistence](const DataStore& store) {
        return persistence->keepConflictCopy(store);
    };
    storage.takeNotices = [persistence] { return persistence->takeNotices(); };
    return storage;
}

SecretMigration engineSecretMigration(std::shared_ptr<SecretBackend> secrets) {
    return [secrets = std::move(secrets)](DataStore& store) {
        migrateDocumentSecrets(store, secrets ? *secrets : *SecretBackend::shared());
        return countPlaintextSecrets(store);
    };
}

}  // namespace orvex
