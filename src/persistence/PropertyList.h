#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "model/AnyCodable.h"

namespace orvex {

// One value of a property list, as the earlier application's files hold them.
class PlistValue {
  public:
    using Array = std::vector<PlistValue>;
    using Dictionary = std::map<std::string, PlistValue>;
    using Data = std::vector<uint8_t>;
    // Seconds since 2001-01-01T00:00:00Z.
    struct Date {
        double seconds = 0;
        bool operator==(const Date&) const = default;
    };
    using Storage = std::variant<std::monostate, bool, int64_t, double, std::string, Data, Date,
                                 Array, Dictionary>;

    PlistValue() = default;
    explicit PlistValue(Storage value) : value_(std::move(value)) {}

    const bool* boolean() const { return std::get_if<bool>(&value_); }
    const int64_t* integer() const { return std::get_if<int64_t>(&value_); }
    const double* real() const { return std::get_if<double>(&value_); }
    const std::string* text() const { return std::get_if<std::string>(&value_); }
    const Data* data() const { return std::get_if<Data>(&value_); }
    const Date* date() const { return std::get_if<Date>(&value_); }
    const Array* array() const { return std::get_if<Array>(&value_); }
    const Dictionary* dictionary() const { return std::get_if<Dictionary>(&value_); }

    // The value as a parameter of the model: data as Base64 text, dates as ISO 8601 text.
    AnyCodable toAnyCodable() const;

    bool operator==(const PlistValue&) const = default;

  private:
    Storage value_;
};

// The largest file and the deepest nesting of arrays and dictionaries read. The earlier
// application's files are flat (a few levels) and small; the bounds keep a hostile file from
// exhausting memory or the stack.
inline constexpr size_t kMaxPropertyListBytes = 64 * 1024 * 1024;
inline constexpr size_t kMaxPropertyListDepth = 64;
inline constexpr size_t kMaxPropertyListValues = 1000000;

// Reads an XML or binary ("bplist00") property list; nothing when the bytes are neither, or
// exceed the bounds above. XML goes through libplist; binary lists are read here
// (BinaryPropertyList), as the library stops the process on some malformed ones.
std::optional<PlistValue> parsePropertyList(std::string_view bytes);

}  // namespace orvex
