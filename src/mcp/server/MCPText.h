#pragma once

#include <cstddef>
#include <string_view>

namespace orvex::mcp {

// Text rules shared by the framer and the request handler. Clients count characters as Unicode
// code points, so lengths (the token's minimum, the agent name's maximum, log sizes) do too.

// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(std::string_view bytes);

// The number of code points in `text`, counting each byte that does not continue a sequence.
size_t codePointCount(std::string_view text);

// `text` without leading and trailing white space and line breaks: ASCII tab to carriage return,
// U+0085 and the Unicode space and separator characters. `text` must be valid UTF-8.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

}  // namespace orvex::mcp
