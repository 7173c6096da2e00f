#pragma once

#include <memory>

#include "engine/DocumentStorage.h"
#include "persistence/DataPersistence.h"
#include "persistence/SecretMigration.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// The engine's way to the document file: every member of DocumentStorage carried out by
// `persistence`, which must live as long as the storage is used.
DocumentStorage persistedDocumentStorage(std::shared_ptr<DataPersistence> persistence);

// The engine's credential migration, as persistence and the synced folder's first copy use it:
// moves plaintext action credentials into `secrets` (absent: the process-wide back end) and
// counts those it refused.
SecretMigration engineSecretMigration(std::shared_ptr<SecretBackend> secrets = nullptr);

}  // namespace orvex
