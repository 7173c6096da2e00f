#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string_view>

namespace orvex::mcp {

// The 17 tools of the application's bridge (MCPToolTable's tools that are not local), as MCP
// descriptors ({"name", "description", "inputSchema"}), in list order. Three of them
// (shortcuts_*) run a Shortcuts command-line tool, which this system does not have unless
// orvexd is given one, so they are offered only where it is there: the application answers
// "__list_tools" with the full texts, without those three when its command is missing, and the
// MCP server lists the fallback forms of the other fourteen when the application cannot be
// asked.
namespace MCPBridgeToolTable {

const nlohmann::json& definitions();
// definitions() without the tools that run the Shortcuts command-line tool.
const nlohmann::json& definitionsWithoutShortcutsCommand();
const nlohmann::json& fallbackDefinitions();
// Whether the tool `name` runs the Shortcuts command-line tool.
bool runsShortcutsCommand(std::string_view name);

}  // namespace MCPBridgeToolTable

}  // namespace orvex::mcp
