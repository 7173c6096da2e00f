#pragma once

#include <map>
#include <mutex>
#include <string>

#include "secrets/SecretBackend.h"

namespace orvex {

// Secrets kept in a map, for tests and simulations. `failWrites` makes saves and removals
// fail, as an unreachable store would.
class InMemorySecretBackend final : public SecretBackend {
  public:
    std::optional<std::string> load(const std::string& account) override;
    bool save(const std::string& value, const std::string& account) override;
    bool remove(const std::string& account) override;

    void setFailWrites(bool fail);
    // Every stored account and value, for assertions.
    std::map<std::string, std::string> contents() const;

  private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> values_;
    bool failWrites_ = false;
};

}  // namespace orvex
