#pragma once

#include <string>
#include <string_view>

namespace orvex {

// The SHA-256 digest of `data` as 64 lower-case hexadecimal digits. Here so that checking a
// download's checksum needs no hashing library loaded into every command.
std::string sha256Hex(std::string_view data);

}  // namespace orvex
