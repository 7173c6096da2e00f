#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// A secret could not be stored or removed; the message says why, never the secret.
class SecretStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The system's store of secrets (generic password items keyed by service and account).
// Implementations are safe to call from any thread.
class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // The stored value, or nothing when no item exists. Throws SecretStoreError when the store
    // cannot be reached.
    virtual std::optional<std::string> read(const std::string& service,
                                            const std::string& account) = 0;
    // Creates or replaces the item. Throws SecretStoreError on failure.
    virtual void write(const std::string& service, const std::string& account,
                       const std::string& value) = 0;
    // Deletes the item; says whether one existed. Throws SecretStoreError on failure.
    virtual bool remove(const std::string& service, const std::string& account) = 0;
    // Which store this is ("memory", "file", "secret-service"), for the start-up log.
    virtual std::string backendName() const = 0;
};

}  // namespace orvex
