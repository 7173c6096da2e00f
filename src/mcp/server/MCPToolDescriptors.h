#pragma once

#include <nlohmann/json_fwd.hpp>
#include <set>
#include <string>
#include <string_view>

namespace orvex::mcp {

// The descriptors tools/list returns, made from MCPToolTable: {"name", "description",
// "inputSchema": {"type": "object", "properties", "required"}}. Clients show the descriptions to
// the model, so they name this system's mechanisms; the names and schemas are the interface and
// stay as they are.
namespace MCPToolDescriptors {

// The 43 tools of this process, in list order.
const nlohmann::json& local();
// The 14 bridge tools listed when the application cannot list them itself: all but the three
// that run the Shortcuts command-line tool, which only the application knows to be there.
const nlohmann::json& fallbackBridge();
// The argument names the local tool `name` takes (its schema's properties); nothing for a tool
// that is not local.
const std::set<std::string>* acceptedArguments(std::string_view name);
// Whether `name` is one of the application's 17 bridge tools, listed or not: a call to one not
// listed still reaches the application, which says why it cannot run.
bool isApplicationBridgeTool(std::string_view name);

}  // namespace MCPToolDescriptors

}  // namespace orvex::mcp
