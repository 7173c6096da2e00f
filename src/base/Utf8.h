#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orvex {

// The byte offset of the first byte that breaks UTF-8 (stray continuation bytes, overlong forms,
// surrogates and code points beyond U+10FFFF included), or nothing when the text is valid.
std::optional<size_t> firstInvalidUtf8Byte(std::string_view text);

inline bool isValidUtf8(std::string_view text) {
    return !firstInvalidUtf8Byte(text).has_value();
}

}  // namespace orvex
