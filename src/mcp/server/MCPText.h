#pragma once

#include <cstddef>
#include <string_view>

#include "base/Utf8.h"

namespace orvex::mcp {

// Text rules shared by the framer and the request handler. Clients count characters as Unicode
// code points, so lengths (the token's minimum, the agent name's maximum, log sizes) do too
// (codePointCount, with the other UTF-8 helpers in base/Utf8.h).

// `text` without leading and trailing white space and line breaks: ASCII tab to carriage return,
// U+0085 and the Unicode space and separator characters. `text` must be valid UTF-8.
std::string_view trimWhitespaceAndNewlines(std::string_view text);

}  // namespace orvex::mcp
