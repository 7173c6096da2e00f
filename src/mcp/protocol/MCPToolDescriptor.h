#pragma once

#include <nlohmann/json_fwd.hpp>

#include "mcp/protocol/MCPToolTable.h"

namespace orvex::mcp::MCPToolDescriptor {

// The descriptor tools/list gives for `tool`: {"name", "description", "inputSchema"}.
nlohmann::json of(const MCPToolTable::Tool& tool);
// The form the MCP server lists for a bridge tool when the application cannot be asked: the
// descriptor with the tool's fallback patch applied.
nlohmann::json fallbackOf(const MCPToolTable::Tool& tool);

}  // namespace orvex::mcp::MCPToolDescriptor
