#pragma once

#include <filesystem>
#include <mutex>

#include "platform/UserDefaults.h"

namespace orvex {

// The user defaults as one JSON object in a file of the data home, pretty-printed with sorted
// keys. Every read asks the file, so a value another process of ours saved is seen at once; every
// change rewrites the file atomically. A file that cannot be read as a JSON object reads as
// empty, and is moved aside (never overwritten) by the first change, so a hand edit gone wrong
// costs the user nothing.
//
// Safe from any thread; changes in this process are serialised.
class FileUserDefaults final : public UserDefaults {
  public:
    explicit FileUserDefaults(std::filesystem::path file) : file_(std::move(file)) {}

    std::optional<nlohmann::json> value(const std::string& key) const override;
    void setValue(const std::string& key, const nlohmann::json& value) override;
    void removeValue(const std::string& key) override;

    const std::filesystem::path& file() const { return file_; }

  private:
    // The stored object, and why the file could not be read when it could not.
    nlohmann::json read(std::string* unreadable) const;
    void change(const std::string& key, const nlohmann::json* value);

    std::filesystem::path file_;
    mutable std::mutex mutex_;
};

}  // namespace orvex
