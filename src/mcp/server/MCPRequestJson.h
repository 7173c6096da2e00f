#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace orvex::mcp {

// The value of one request line: exactly what nlohmann::json::parse(text, nullptr, false) gives,
// discarded when the text is not JSON. Nearly every request is made only of objects, arrays,
// strings of printable ASCII without escapes, non-negative integers and literals; such a line is
// read directly, several times faster than the library's lexer reads it. A line with anything
// else (an escape, a character outside ASCII, a fraction, a sign, deep nesting, an error) is left
// whole to the library, so no line is read differently.
nlohmann::json parseRequestJson(std::string_view text);
// The value of `text` when it is read directly, nothing when it must go to the library. A value
// read directly nests at most 32 levels deep.
std::optional<nlohmann::json> readPlainJson(std::string_view text);

}  // namespace orvex::mcp
