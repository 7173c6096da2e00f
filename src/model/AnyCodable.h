#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace orvex {

// A JSON-like value: the parameters of actions and rules are maps of these. Equality compares
// the case and then the content, so the integer 1, the number 1.0 and true are three different
// values; the JSON form keeps the case apart the same way.
class AnyCodable {
  public:
    using Array = std::vector<AnyCodable>;
    using Map = std::map<std::string, AnyCodable>;

    enum class Kind { null, boolean, integer, number, string, array, map };

    AnyCodable() = default;
    AnyCodable(std::nullptr_t) {}
    AnyCodable(bool value) : value_(value) {}
    AnyCodable(int value) : value_(int64_t{value}) {}
    AnyCodable(int64_t value) : value_(value) {}
    AnyCodable(uint32_t value) : value_(int64_t{value}) {}
    AnyCodable(double value) : value_(value) {}
    AnyCodable(std::string value) : value_(std::move(value)) {}
    AnyCodable(const char* value) : value_(std::string(value)) {}
    AnyCodable(Array value) : value_(std::move(value)) {}
    AnyCodable(Map value) : value_(std::move(value)) {}

    Kind kind() const { return static_cast<Kind>(value_.index()); }
    bool isNull() const { return kind() == Kind::null; }

    // The integer reading of the value: an integer as it is, and a number without a fraction
    // that fits in 64 bits. Texts, flags and containers have none.
    std::optional<int64_t> intValue() const;
    // Integers and numbers as a double.
    std::optional<double> doubleValue() const;
    std::optional<bool> boolValue() const;
    // The contained text, array or map, or nothing when the value holds another case.
    const std::string* stringValue() const { return std::get_if<std::string>(&value_); }
    const Array* arrayValue() const { return std::get_if<Array>(&value_); }
    const Map* mapValue() const { return std::get_if<Map>(&value_); }
    Array* arrayValue() { return std::get_if<Array>(&value_); }
    Map* mapValue() { return std::get_if<Map>(&value_); }

    bool operator==(const AnyCodable&) const = default;

  private:
    std::variant<std::monostate, bool, int64_t, double, std::string, Array, Map> value_;
};

// The parameter map of an action or a rule.
using Parameters = AnyCodable::Map;

}  // namespace orvex
