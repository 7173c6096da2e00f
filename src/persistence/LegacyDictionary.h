#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "model/EntityID.h"
#include "persistence/PropertyList.h"

namespace orvex {

// Typed reads of one dictionary of the earlier application's files. A missing key and a value of
// another type read alike, as absent.
class LegacyDictionary {
  public:
    explicit LegacyDictionary(const PlistValue::Dictionary* entries) : entries_(entries) {}
    explicit LegacyDictionary(const PlistValue& value) : entries_(value.dictionary()) {}

    bool isDictionary() const { return entries_ != nullptr; }

    const PlistValue* find(const std::string& key) const {
        if (!entries_) {
            return nullptr;
        }
        const auto found = entries_->find(key);
        return found == entries_->end() ? nullptr : &found->second;
    }
    bool has(const std::string& key) const { return find(key) != nullptr; }

    std::optional<int64_t> integer(const std::string& key) const {
        const PlistValue* value = find(key);
        return value && value->integer() ? std::optional(*value->integer()) : std::nullopt;
    }
    // Integers and reals, as the earlier application wrote either for durations.
    std::optional<double> real(const std::string& key) const {
        const PlistValue* value = find(key);
        if (value && value->real()) {
            return *value->real();
        }
        if (value && value->integer()) {
            return static_cast<double>(*value->integer());
        }
        return std::nullopt;
    }
    std::optional<bool> boolean(const std::string& key) const {
        const PlistValue* value = find(key);
        return value && value->boolean() ? std::optional(*value->boolean()) : std::nullopt;
    }
    const std::string* text(const std::string& key) const {
        const PlistValue* value = find(key);
        return value ? value->text() : nullptr;
    }
    const PlistValue::Data* data(const std::string& key) const {
        const PlistValue* value = find(key);
        return value ? value->data() : nullptr;
    }
    const PlistValue::Array* array(const std::string& key) const {
        const PlistValue* value = find(key);
        return value ? value->array() : nullptr;
    }
    LegacyDictionary dictionary(const std::string& key) const {
        const PlistValue* value = find(key);
        return LegacyDictionary(value ? value->dictionary() : nullptr);
    }
    // An identifier: an integer that fits in 32 bits unsigned.
    std::optional<EntityID> identifier(const std::string& key) const {
        const auto value = integer(key);
        if (!value || *value < 0 || *value > std::numeric_limits<EntityID>::max()) {
            return std::nullopt;
        }
        return static_cast<EntityID>(*value);
    }
    // A number in [low, high]; absent counts as 0. Nothing when out of range.
    std::optional<int64_t> kind(const std::string& key, int64_t low, int64_t high) const {
        const int64_t value = integer(key).value_or(0);
        if (value < low || value > high) {
            return std::nullopt;
        }
        return value;
    }

  private:
    const PlistValue::Dictionary* entries_;
};

}  // namespace orvex
