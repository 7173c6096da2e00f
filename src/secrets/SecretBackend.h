#pragma once

#include <memory>
#include <optional>
#include <string>

namespace orvex {

// Where credentials taken out of documents are kept, by account name. Failures are quiet by
// design: a failed load reads as no secret, and a failed save or remove leaves the previous
// state and says so in its result. Implementations are safe to call from any thread.
class SecretBackend {
  public:
    virtual ~SecretBackend() = default;

    virtual std::optional<std::string> load(const std::string& account) = 0;
    // Creates or replaces the account's value; true when it was stored.
    virtual bool save(const std::string& value, const std::string& account) = 0;
    // Deletes the account; true when no value remains for it.
    virtual bool remove(const std::string& account) = 0;

    // The process-wide back end used by the static credential stores. Until the host installs
    // one over the platform's secret store, it stores nothing, so credentials stay where they
    // are rather than being lost.
    static std::shared_ptr<SecretBackend> shared();
    static void setShared(std::shared_ptr<SecretBackend> backend);
};

}  // namespace orvex
