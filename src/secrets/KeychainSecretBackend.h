#pragma once

#include <memory>
#include <string>

#include "platform/SecretStore.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// Keeps secrets in the platform's secret store under one service name. Without a store it is
// unavailable: loads find nothing and saves and removals fail.
class KeychainSecretBackend final : public SecretBackend {
  public:
    static constexpr const char* kDefaultService = "com.fernwick.orvexpro";

    explicit KeychainSecretBackend(std::shared_ptr<SecretStore> store,
                                   std::string service = kDefaultService);

    std::optional<std::string> load(const std::string& account) override;
    bool save(const std::string& value, const std::string& account) override;
    bool remove(const std::string& account) override;

  private:
    std::shared_ptr<SecretStore> store_;
    std::string service_;
};

}  // namespace orvex
