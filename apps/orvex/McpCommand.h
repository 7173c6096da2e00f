#pragma once

#include "CommandLine.h"

namespace orvex::cli {

// Adds `orvex mcp [--setup]`: the MCP server an AI client starts over standard input and
// output, or, with --setup, the one-off request for the listen tool's permissions.
void addMcpCommand(Command& app);

}  // namespace orvex::cli
