#include "secrets/KeychainSecretBackend.h"

namespace orvex {

KeychainSecretBackend::KeychainSecretBackend(std::shared_ptr<SecretStore> store,
                                             std::string service)
    : store_(std::move(store)), service_(std::move(service)) {}

std::optional<std::string> KeychainSecretBackend::load(const std::string& account) {
    if (!store_) {
        return std::nullopt;
    }
    try {
        return store_->read(service_, account);
    } catch (const SecretStoreError&) {
        return std::nullopt;
    }
}

bool KeychainSecretBackend::save(const std::string& value, const std::string& account) {
    if (!store_) {
        return false;
    }
    try {
        store_->write(service_, account, value);
        return true;
    } catch (const SecretStoreError&) {
        return false;
    }
}

bool KeychainSecretBackend::remove(const std::string& account) {
    if (!store_) {
        return false;
    }
    try {
        store_->remove(service_, account);
        return true;
    } catch (const SecretStoreError&) {
        return false;
    }
}

}  // namespace orvex
