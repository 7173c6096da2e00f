#include "McpCommand.h"

#include <cstdlib>
#include <memory>

#include "mcp/server/MCPServerMain.h"

namespace orvex::cli {

void addMcpCommand(CLI::App& app) {
    auto* command = app.add_subcommand("mcp", "Run the MCP server on standard input and output");
    auto setup = std::make_shared<bool>(false);
    command->add_flag("--setup", *setup,
                      "Request the permissions the listen tool needs, then exit");
    command->callback([setup] {
        if (*setup) {
            std::exit(mcp::MCPServerMain::runSetupMode());
        }
        mcp::MCPServerMain::runStdioServer();
    });
}

}  // namespace orvex::cli
