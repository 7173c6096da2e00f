#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// Percent-encoding as links use it (RFC 3986).
namespace PercentEncoding {

// Every byte but the unreserved characters (letters, digits, "-", ".", "_", "~") and those in
// `alsoKept` becomes "%XX" with upper-case hexadecimal digits.
std::string encode(std::string_view text, std::string_view alsoKept = {});

// "%XX" escapes replaced by their bytes; nothing when a "%" is not followed by two hexadecimal
// digits. The bytes are not checked to be UTF-8.
std::optional<std::string> decode(std::string_view text);

}  // namespace PercentEncoding

}  // namespace orvex
