#pragma once

#include <memory>

#include "base/Paths.h"
#include "platform/SecretStore.h"

namespace orvex {

// Secrets kept by the desktop's Secret Service (the login keyring) through libsecret
// ("secret-service"). Each item carries the service and account as attributes, so that one
// item exists per pair and a write replaces it. Calls block on the session bus.
class SecretServiceStore final : public SecretStore {
  public:
    // Whether a Secret Service answers, or can be started, on the session bus. A machine
    // without a session bus is answered at once, without asking D-Bus to start one.
    static bool isReachable();

    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override;
    void write(const std::string& service, const std::string& account,
               const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    std::string backendName() const override { return "secret-service"; }
};

// The store the host uses: the Secret Service when one is reachable, otherwise the owner-only
// file in the application support folder.
std::shared_ptr<SecretStore> makeSecretStore(const Paths& paths);

}  // namespace orvex
