#include "secrets/AIActionKeyStore.h"

#include "secrets/CredentialParameters.h"

namespace orvex {

bool AIActionKeyStore::migrate(Parameters& data) {
    return migrate(data, *SecretBackend::shared());
}

bool AIActionKeyStore::migrate(Parameters& data, SecretBackend& backend) {
    return CredentialParameters::migrate(data, apiKeyParameter, accountPrefix, backend);
}

std::optional<std::string> AIActionKeyStore::apiKey(const Parameters& data) {
    return apiKey(data, *SecretBackend::shared());
}

std::optional<std::string> AIActionKeyStore::apiKey(const Parameters& data,
                                                    SecretBackend& backend) {
    return CredentialParameters::resolve(data, apiKeyParameter, accountPrefix, backend);
}

}  // namespace orvex
