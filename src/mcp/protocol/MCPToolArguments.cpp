/*
 * Reads one named argument at a time out of a tool call's JSON and turns it into a plain C++
 * value. Each reader looks the key up, tests the JSON type and only then converts, so a missing
 * key and a value of the wrong type look the same to the caller: no value, or an empty list from
 * strings(). The numeric readers differ in how they treat a value that does not fit: integer()
 * truncates and clamps, while wholeNumber() refuses fractions. No state is kept between calls.
 */
#include "mcp/protocol/MCPToolArguments.h"

#include <cmath>
#include <limits>

namespace orvex::mcp::MCPToolArguments {

std::optional<double> number(const nlohmann::json& arguments, const char* key) {
    const auto found = arguments.find(key);
    // find() on JSON that is not an object returns end(), so arguments sent as null or as an array
    // simply contain no keys. The type test must come second, as the end iterator cannot be
    // dereferenced.
    if (found == arguments.end() || !found->is_number()) {
        return std::nullopt;
    }
    // Integers are converted too, so 3 is read as 3.0. Beyond 2^53 a double cannot hold each
    // integer, and the nearest one is given.
    const double value = found->get<double>();
    // NaN cannot be written in JSON text but can sit in a value built by code. It counts as
    // absent, because comparisons with it are false and would slip past a caller's range checks.
    return std::isnan(value) ? std::nullopt : std::optional<double>(value);
}

std::optional<int64_t> integer(const nlohmann::json& arguments, const char* key) {
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_number()) {
        return std::nullopt;
    }
    // Integers are handled without passing through a double, which would round large identifiers:
    // 9007199254740993 would become 9007199254740992.
    if (found->is_number_integer()) {
        // is_number_integer() is true for unsigned values as well, so they need their own test.
        // Without it 18446744073709551615 would be read as -1 instead of being clamped to the
        // largest signed value.
        if (found->is_number_unsigned() &&
            found->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::numeric_limits<int64_t>::max();
        }
        return found->get<int64_t>();
    }
    // Truncation goes toward zero on both sides: 2.9 gives 2 and -2.9 gives -2.
    const double value = std::trunc(found->get<double>());
    // Has to come before the cast at the end, since converting NaN to an integer is undefined and
    // the range tests below are both false for it.
    if (std::isnan(value)) {
        return std::nullopt;
    }
    // 2^63 is the first double past the range; anything at or beyond it is clamped.
    if (value >= 9223372036854775808.0) {
        return std::numeric_limits<int64_t>::max();
    }
    // The comparison is strict because -2^63 is exactly representable as a double and is itself a
    // valid result; only values below it are clamped.
    if (value < -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    // What is left lies in [-2^63, 2^63), where the conversion is defined.
    return static_cast<int64_t>(value);
}

std::optional<int64_t> wholeNumber(const nlohmann::json& arguments, const char* key,
                                   int64_t minimum, int64_t maximum) {
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_number()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        // A negative maximum is tested first because the cast would turn it into a huge number: -1
        // would become 18446744073709551615 and let every value through.
        if (maximum < 0 || value > static_cast<uint64_t>(maximum)) {
            return std::nullopt;
        }
        return static_cast<int64_t>(value);
    }
    if (found->is_number_integer()) {
        // Reached by integers stored as signed, which is how the parser keeps negative ones. With
        // a minimum of 0, -5 is absent, not clamped to 0.
        const auto value = found->get<int64_t>();
        return value < minimum || value > maximum ? std::nullopt : std::optional(value);
    }
    const double value = found->get<double>();
    // Written as a negated "inside" test so that NaN, for which both comparisons are false, is
    // refused. The floor test then refuses fractions: 40.0 and 4e1 pass as 40, while 40.5 is
    // absent.
    if (!(value >= static_cast<double>(minimum) && value <= static_cast<double>(maximum)) ||
        value != std::floor(value)) {
        return std::nullopt;
    }
    return static_cast<int64_t>(value);
}

// Absent and false are different results here, so a caller can apply its own default when the
// client sent nothing usable.
std::optional<bool> boolean(const nlohmann::json& arguments, const char* key) {
    const auto found = arguments.find(key);
    if (found == arguments.end()) {
        return std::nullopt;
    }
    if (found->is_boolean()) {
        return found->get<bool>();
    }
    if (found->is_number()) {
        // A number other than zero means true: 1 and -2 give true, 0 and 0.0 give false. The
        // string "true" is neither kind and counts as absent.
        return found->get<double>() != 0.0;
    }
    return std::nullopt;
}

// Nothing is converted to text: the number 40 is absent, not "40". An empty string does count as
// present, so callers that need content must test for it.
std::optional<std::string> string(const nlohmann::json& arguments, const char* key) {
    const auto found = arguments.find(key);
    if (found == arguments.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

// A missing key, a value that is not an array and an array without strings all give an empty list,
// so the caller cannot tell them apart. Order and duplicates are kept: ["a", 1, "a"] gives two
// entries.
std::vector<std::string> strings(const nlohmann::json& arguments, const char* key) {
    std::vector<std::string> values;
    const auto found = arguments.find(key);
    if (found != arguments.end() && found->is_array()) {
        for (const auto& item : *found) {
            if (item.is_string()) {
                values.push_back(item.get<std::string>());
            }
        }
    }
    return values;
}

}  // namespace orvex::mcp::MCPToolArguments
