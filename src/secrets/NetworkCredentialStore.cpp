#include "secrets/NetworkCredentialStore.h"

#include "secrets/CredentialParameters.h"

namespace orvex {

bool NetworkCredentialStore::migrate(Parameters& data) {
    return migrate(data, *SecretBackend::shared());
}

bool NetworkCredentialStore::migrate(Parameters& data, SecretBackend& backend) {
    return CredentialParameters::migrate(data, passwordParameter, accountPrefix, backend);
}

std::optional<std::string> NetworkCredentialStore::password(const Parameters& data) {
    return password(data, *SecretBackend::shared());
}

std::optional<std::string> NetworkCredentialStore::password(const Parameters& data,
                                                            SecretBackend& backend) {
    return CredentialParameters::resolve(data, passwordParameter, accountPrefix, backend);
}

}  // namespace orvex
