#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

// Text that is not standard Base64; the message says what was found ("text of an impossible
// length", "a character outside its alphabet").
class Base64Error : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Standard Base64 (RFC 4648, "+" and "/", "=" padding).
namespace Base64 {

std::string encode(std::string_view bytes);
// Accepts the text with or without its padding. Throws Base64Error.
std::string decode(std::string_view text);

}  // namespace Base64

}  // namespace orvex
