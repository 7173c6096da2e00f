/*
 * Keeps secrets in a map keyed by service and account together, where reading, writing and
 * removing first take the mutex and then check the reachable flag, so a refused call leaves the
 * map untouched and the items are there again once the flag is restored.
 */
#include "platform/fake/MemorySecretStore.h"

#include <nlohmann/json.hpp>

namespace orvex::fake {

// Reads the flag without locking: the caller must already hold mutex_, which cannot be locked
// twice by one thread.
void MemorySecretStore::requireReachableLocked() const {
    if (!reachable_) {
        throw SecretStoreError("The secret store cannot be reached");
    }
}

std::optional<std::string> MemorySecretStore::read(const std::string& service,
                                                   const std::string& account) {
    std::lock_guard lock(mutex_);
    requireReachableLocked();
    auto found = items_.find({service, account});
    if (found == items_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemorySecretStore::write(const std::string& service, const std::string& account,
                              const std::string& value) {
    std::lock_guard lock(mutex_);
    requireReachableLocked();
    items_[{service, account}] = value;
}

bool MemorySecretStore::remove(const std::string& service, const std::string& account) {
    std::lock_guard lock(mutex_);
    requireReachableLocked();
    return items_.erase({service, account}) > 0;
}

void MemorySecretStore::setReachable(bool reachable) {
    std::lock_guard lock(mutex_);
    reachable_ = reachable;
}

// Does not check the flag, so the items can be counted even while the store is unreachable.
size_t MemorySecretStore::itemCount() const {
    std::lock_guard lock(mutex_);
    return items_.size();
}

}  // namespace orvex::fake
