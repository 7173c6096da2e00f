#include "McpCommand.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "mcp/server/MCPServerMain.h"

namespace orvex::cli {

void addMcpCommand(CLI::App& app) {
    auto* command = app.add_subcommand("mcp", "Run the MCP server on standard input and output");
    auto setup = std::make_shared<bool>(false);
    command->add_flag("--setup", *setup,
                      "Request the permissions the listen tool needs, then exit");
    auto dataHome = std::make_shared<std::string>();
    command->add_option("--data-home", *dataHome,
                        "Folder of the daemon's support files (default: $XDG_DATA_HOME), as "
                        "given to orvexd");
    command->callback([setup, dataHome] {
        // The server finds the daemon's sockets and its policy file under the data home, the
        // way orvexd's own option places them.
        if (!dataHome->empty()) {
            ::setenv("XDG_DATA_HOME", std::filesystem::absolute(*dataHome).c_str(), 1);
        }
        if (*setup) {
            std::exit(mcp::MCPServerMain::runSetupMode());
        }
        mcp::MCPServerMain::runStdioServer();
    });
}

}  // namespace orvex::cli
