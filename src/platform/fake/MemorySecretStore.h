#pragma once

#include <map>
#include <mutex>
#include <utility>

#include "platform/SecretStore.h"

namespace orvex::fake {

// Secrets kept in memory for tests and simulations ("memory"). It can be made unreachable to
// exercise the failure paths of its callers. Safe from any thread.
class MemorySecretStore final : public SecretStore {
  public:
    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override;
    void write(const std::string& service, const std::string& account,
               const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    std::string backendName() const override { return "memory"; }

    // While unreachable every operation throws SecretStoreError.
    void setReachable(bool reachable);
    size_t itemCount() const;

  private:
    void requireReachableLocked() const;

    mutable std::mutex mutex_;
    bool reachable_ = true;
    std::map<std::pair<std::string, std::string>, std::string> items_;
};

}  // namespace orvex::fake
