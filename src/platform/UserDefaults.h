#pragma once

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace orvex {

// A default could not be saved.
class UserDefaultsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The user's defaults: small JSON values by key that outlive the process. Safe from any thread.
class UserDefaults {
  public:
    virtual ~UserDefaults() = default;

    virtual std::optional<nlohmann::json> value(const std::string& key) const = 0;
    // Throws UserDefaultsError when the value cannot be stored.
    virtual void setValue(const std::string& key, const nlohmann::json& value) = 0;
    virtual void removeValue(const std::string& key) = 0;

    // Typed reads: nothing when the key is absent or holds another type.
    std::optional<bool> boolValue(const std::string& key) const;
    std::optional<int64_t> integerValue(const std::string& key) const;
    std::optional<double> doubleValue(const std::string& key) const;
    std::optional<std::string> stringValue(const std::string& key) const;
};

}  // namespace orvex
