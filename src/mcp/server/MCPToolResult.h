#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace orvex::mcp {

// The result object every tool returns and tools/call sends back: {"content": [items],
// "isError": true, "code": CODE} on failure, a single text item on success. Tool failures are
// always results of this shape, never protocol errors.
namespace MCPToolResult {

nlohmann::json text(std::string_view text);
// {"content": [{"type": "text", "text": "Error [CODE]: message"}], "isError": true, "code": CODE}
nlohmann::json failure(std::string_view code, std::string_view message);
// A success holding `value` as JSON text, pretty-printed with sorted keys. When the value holds
// text that cannot be encoded, the failure `serializationFailure` with code TOOL_FAILED instead.
nlohmann::json jsonText(const nlohmann::json& value, std::string_view serializationFailure);

bool isError(const nlohmann::json& result);
// The text of the first content item, or empty.
std::string firstText(const nlohmann::json& result);

}  // namespace MCPToolResult

// Pretty-printed JSON text (sorted keys, two-space indent). Throws nlohmann::json::type_error
// when a string is not valid UTF-8.
std::string prettyJson(const nlohmann::json& value);

}  // namespace orvex::mcp
