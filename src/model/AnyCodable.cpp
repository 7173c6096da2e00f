/*
 * Converts a stored value to a requested scalar only where the meaning holds: 3.0 reads as the
 * integer 3, while 3.5 reads as no integer at all.
 */
#include "model/AnyCodable.h"

#include <cmath>

namespace orvex {

std::optional<int64_t> AnyCodable::intValue() const {
    if (const auto* integer = std::get_if<int64_t>(&value_)) {
        return *integer;
    }
    if (const auto* number = std::get_if<double>(&value_)) {
        // 2^63 itself is out of range, which is why the upper bound is exclusive.
        if (std::isfinite(*number) && std::trunc(*number) == *number && *number >= -0x1p63 &&
            *number < 0x1p63) {
            return static_cast<int64_t>(*number);
        }
    }
    return std::nullopt;
}

std::optional<double> AnyCodable::doubleValue() const {
    if (const auto* integer = std::get_if<int64_t>(&value_)) {
        // Above 2^53 the nearest double is returned, so 2^53 + 1 comes back as 2^53.
        return static_cast<double>(*integer);
    }
    if (const auto* number = std::get_if<double>(&value_)) {
        return *number;
    }
    return std::nullopt;
}

std::optional<bool> AnyCodable::boolValue() const {
    if (const auto* flag = std::get_if<bool>(&value_)) {
        return *flag;
    }
    // Numbers are not flags: the integer 1 gives nothing here.
    return std::nullopt;
}

}  // namespace orvex
