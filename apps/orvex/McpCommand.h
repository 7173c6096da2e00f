#pragma once

#include <CLI/CLI.hpp>

namespace orvex::cli {

// Adds `orvex mcp [--setup]`: the MCP server an AI client starts over standard input and
// output, or, with --setup, the one-off request for the listen tool's permissions.
void addMcpCommand(CLI::App& app);

}  // namespace orvex::cli
