#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace orvex::mcp {

// Arguments are read leniently, the way clients tend to send them: numbers of either kind,
// booleans as true/false or numbers; anything else counts as absent.
namespace MCPToolArguments {

std::optional<double> number(const nlohmann::json& arguments, const char* key);
// A number truncated toward zero; values beyond the 64-bit range are clamped to it.
std::optional<int64_t> integer(const nlohmann::json& arguments, const char* key);
// The stricter reading for arguments that name something (an identifier, a key code): a whole
// number within [minimum, maximum], whichever way the client wrote it (40, 40.0, 4e1); absent
// when fractional or out of range, since a near miss would name something else.
std::optional<int64_t> wholeNumber(const nlohmann::json& arguments, const char* key,
                                   int64_t minimum, int64_t maximum);
std::optional<bool> boolean(const nlohmann::json& arguments, const char* key);
std::optional<std::string> string(const nlohmann::json& arguments, const char* key);
// The strings of an array argument; other members are skipped.
std::vector<std::string> strings(const nlohmann::json& arguments, const char* key);

}  // namespace MCPToolArguments

}  // namespace orvex::mcp
