#include "secrets/SecretBackend.h"

#include <mutex>

#include "secrets/KeychainSecretBackend.h"

namespace orvex {
namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<SecretBackend>& sharedBackend() {
    static std::shared_ptr<SecretBackend> backend =
        std::make_shared<KeychainSecretBackend>(nullptr);
    return backend;
}

}  // namespace

std::shared_ptr<SecretBackend> SecretBackend::shared() {
    std::lock_guard lock(sharedMutex());
    return sharedBackend();
}

void SecretBackend::setShared(std::shared_ptr<SecretBackend> backend) {
    std::lock_guard lock(sharedMutex());
    sharedBackend() =
        backend ? std::move(backend) : std::make_shared<KeychainSecretBackend>(nullptr);
}

}  // namespace orvex
