#include "secrets/InMemorySecretBackend.h"

namespace orvex {

std::optional<std::string> InMemorySecretBackend::load(const std::string& account) {
    std::lock_guard lock(mutex_);
    auto found = values_.find(account);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

bool InMemorySecretBackend::save(const std::string& value, const std::string& account) {
    std::lock_guard lock(mutex_);
    if (failWrites_) {
        return false;
    }
    values_[account] = value;
    return true;
}

bool InMemorySecretBackend::remove(const std::string& account) {
    std::lock_guard lock(mutex_);
    if (failWrites_) {
        return false;
    }
    values_.erase(account);
    return true;
}

void InMemorySecretBackend::setFailWrites(bool fail) {
    std::lock_guard lock(mutex_);
    failWrites_ = fail;
}

std::map<std::string, std::string> InMemorySecretBackend::contents() const {
    std::lock_guard lock(mutex_);
    return values_;
}

}  // namespace orvex
