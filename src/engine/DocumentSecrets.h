#pragma once

#include <cstddef>

#include "model/DataStore.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// Moves the plaintext credentials of AI, network and web-API actions into `secrets`, leaving
// markers in the document; true when the document changed.
bool migrateDocumentSecrets(DataStore& store, SecretBackend& secrets);
// How many action credentials of `store` are still plaintext (the secret store refused them).
size_t countPlaintextSecrets(const DataStore& store);

}  // namespace orvex
