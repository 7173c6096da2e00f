/*
 * Reads typed values out of a parameter map and checks them on the way. The readers share one
 * lookup that treats a stored null like a missing key. A missing value gives the fallback, nothing
 * or an error, depending on the reader, while a present value of the wrong type or outside its
 * range throws and is never replaced by the fallback.
 */
#include "plugins/ParameterReader.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <cmath>

namespace orvex {

// The pointer leads into params_, so it is good only while that entry exists.
const AnyCodable* ParameterReader::find(std::string_view key) const {
    const auto found = params_.find(std::string(key));
    if (found == params_.end() || found->second.isNull()) {
        return nullptr;
    }
    return &found->second;
}

// Returns the error for the caller to throw, which is why choice() can end without a return. The
// key "url" with "is missing" reads: The parameter "url" is missing.
ParameterError ParameterReader::error(std::string_view key, std::string_view problem) {
    return ParameterError(fmt::format("The parameter \"{}\" {}", key, problem));
}

std::optional<std::string> ParameterReader::text(std::string_view key) const {
    const AnyCodable* value = find(key);
    if (value == nullptr) {
        return std::nullopt;
    }
    if (value->stringValue() == nullptr) {
        throw error(key, "must be text");
    }
    return *value->stringValue();
}

std::string ParameterReader::requiredText(std::string_view key) const {
    auto value = text(key);
    if (!value) {
        throw error(key, "is missing");
    }
    // Only text of length zero counts as empty; a single space passes.
    if (value->empty()) {
        throw error(key, "is empty");
    }
    return *value;
}

double ParameterReader::number(std::string_view key, double fallback, double minimum,
                               double maximum) const {
    const AnyCodable* value = find(key);
    if (value == nullptr) {
        return fallback;
    }
    const auto number = value->doubleValue();
    // NaN compares false with both bounds and would slip through the range test, so it is refused
    // first.
    if (!number || !std::isfinite(*number)) {
        throw error(key, "must be a number");
    }
    if (*number < minimum || *number > maximum) {
        throw error(key, fmt::format("must be between {} and {}", minimum, maximum));
    }
    return *number;
}

int64_t ParameterReader::integer(std::string_view key, int64_t fallback, int64_t minimum,
                                 int64_t maximum) const {
    const AnyCodable* value = find(key);
    if (value == nullptr) {
        return fallback;
    }
    const auto number = value->intValue();
    if (!number) {
        throw error(key, "must be a whole number");
    }
    // Both bounds are allowed values. With 1 and 10, a stored 0 throws and is not raised to 1; the
    // fallback is returned without this test.
    if (*number < minimum || *number > maximum) {
        throw error(key, fmt::format("must be between {} and {}", minimum, maximum));
    }
    return *number;
}

bool ParameterReader::flag(std::string_view key, bool fallback) const {
    const AnyCodable* value = find(key);
    if (value == nullptr) {
        return fallback;
    }
    const auto truth = value->boolValue();
    if (!truth) {
        throw error(key, "must be true or false");
    }
    return *truth;
}

std::string ParameterReader::choice(std::string_view key,
                                    std::initializer_list<std::string_view> choices,
                                    std::string_view fallback) const {
    auto value = text(key);
    if (!value) {
        // An empty fallback makes the parameter required. Any other is returned without being
        // compared with the choices.
        if (fallback.empty()) {
            throw error(key, "is missing");
        }
        return std::string(fallback);
    }
    for (std::string_view candidate : choices) {
        // The match is exact, including case, and stored empty text is compared like any other
        // value.
        if (candidate == *value) {
            return *value;
        }
    }
    throw error(key, fmt::format("must be one of: {}", fmt::join(choices, ", ")));
}

}  // namespace orvex
