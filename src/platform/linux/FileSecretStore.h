#pragma once

#include <filesystem>
#include <mutex>

#include "base/Paths.h"
#include "platform/SecretStore.h"

namespace orvex {

// Secrets kept in one JSON file readable only by its owner ("file"), for machines without a
// Secret Service. The file maps each service to its accounts and their values. Every change
// rereads the file and replaces it atomically, so that a crash leaves either the old or the new
// set of secrets. A file that cannot be understood is never replaced: every operation then
// throws, because writing over it would lose the secrets it still holds.
class FileSecretStore final : public SecretStore {
  public:
    explicit FileSecretStore(std::filesystem::path file);

    // The store's file in the application support folder.
    static std::filesystem::path defaultFile(const Paths& paths);

    std::optional<std::string> read(const std::string& service,
                                    const std::string& account) override;
    void write(const std::string& service, const std::string& account,
               const std::string& value) override;
    bool remove(const std::string& service, const std::string& account) override;
    std::string backendName() const override { return "file"; }

    const std::filesystem::path& file() const { return file_; }

  private:
    std::filesystem::path file_;
    // Serialises the read-modify-replace cycles of this process.
    std::mutex mutex_;
};

}  // namespace orvex
