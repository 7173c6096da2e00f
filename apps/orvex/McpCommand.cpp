#include "McpCommand.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "DaemonClient.h"
#include "mcp/server/MCPServerMain.h"

namespace orvex::cli {

void addMcpCommand(CLI::App& app) {
    auto* command = app.add_subcommand("mcp", "Run the MCP server on standard input and output");
    auto setup = std::make_shared<bool>(false);
    command->add_flag("--setup", *setup,
                      "Request the permissions the listen tool needs, then exit");
    auto dataHome = addDataHomeOption(*command);
    command->callback([setup, dataHome] {
        // The server finds the daemon's sockets and its policy file under the data home, the
        // way orvexd's own option places them.
        useDataHome(*dataHome);
        if (*setup) {
            std::exit(mcp::MCPServerMain::runSetupMode());
        }
        mcp::MCPServerMain::runStdioServer();
    });
}

}  // namespace orvex::cli
