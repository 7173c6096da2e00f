#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

namespace orvex::mcp {

// Appends the compact text of `value` to `out`: byte for byte what `value.dump()` gives, and
// throwing what it throws (text that is not UTF-8), but several times cheaper for the values an
// answer is mostly made of. Strings of printable ASCII without a quote or backslash are copied
// as they are instead of going through the library's escaper, which decodes every byte as
// UTF-8; every other string and every floating-point number is written by the library itself.
void appendCompactJson(std::string& out, const nlohmann::json& value);

}  // namespace orvex::mcp
