#pragma once

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

namespace orvex::mcp {

// The descriptors tools/list returns: {"name", "description", "inputSchema": {"type":
// "object", "properties", "required"}}. Clients show the descriptions to the model, so their
// texts are part of the interface and stay as they are.
namespace MCPToolDescriptors {

// The 43 tools of this process, in list order.
const nlohmann::json& local();
// The 17 tools of the application's bridge, used when the application cannot list them itself.
const nlohmann::json& fallbackBridge();
// Whether `name` is one of fallbackBridge()'s tools.
bool isFallbackBridgeTool(std::string_view name);
// The argument names the local tool `name` takes (its schema's properties); nothing for a tool
// that is not local.
const std::set<std::string>* acceptedArguments(std::string_view name);

}  // namespace MCPToolDescriptors

}  // namespace orvex::mcp
