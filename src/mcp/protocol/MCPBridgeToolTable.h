#pragma once

#include <nlohmann/json_fwd.hpp>

namespace orvex::mcp {

// The 17 tools the application's bridge offers, as MCP descriptors ({"name", "description",
// "inputSchema"}), in list order. The application answers "__list_tools" with the full texts;
// the MCP server lists the fallback forms when the application cannot be asked.
namespace MCPBridgeToolTable {

const nlohmann::json& definitions();
const nlohmann::json& fallbackDefinitions();

}  // namespace MCPBridgeToolTable

}  // namespace orvex::mcp
