#include "McpCommand.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "DaemonClient.h"
#include "base/Paths.h"
#include "mcp/server/MCPServerMain.h"
#include "platform/PlatformChoice.h"
#include "platform/linux/LinuxDisplay.h"
#include "platform/linux/module/LinuxDesktopLoader.h"

namespace orvex::cli {
namespace {

// The entry a desktop AI client needs to start this server: this very program, by its full
// path, since clients start servers without the user's shell and its PATH.
void printClientConfiguration(const std::string& dataHome) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) {
        program = "orvex";
    }
    nlohmann::json args = {"mcp"};
    if (!dataHome.empty()) {
        args.push_back("--data-home");
        args.push_back(std::filesystem::absolute(dataHome).string());
    }
    // The server takes tool calls only from a client that carries a token; a fresh random one
    // makes each printed entry its own.
    std::random_device random;
    std::string token;
    for (int index = 0; index < 32; ++index) {
        token.push_back("0123456789abcdef"[random() % 16]);
    }
    const nlohmann::json entry = {{"mcpServers",
                                   {{"orvex",
                                     {{"command", program.string()},
                                      {"args", args},
                                      {"env", {{"ORVEX_MCP_TOKEN", token}}}}}}}};
    std::cout << entry.dump(2) << "\n";
}

}  // namespace

void addMcpCommand(Command& app) {
    auto* command = app.addSubcommand("mcp", "Run the MCP server on standard input and output");
    auto setup = std::make_shared<bool>(false);
    command->addFlag("--setup", *setup,
                     "Check what the listen tool needs (a microphone, the offline speech "
                     "model), then exit");
    auto printConfig = std::make_shared<bool>(false);
    command->addFlag("--print-config", *printConfig,
                     "Print the server entry for a desktop AI client's configuration, then exit");
    command->footer(
        "Example: orvex mcp --print-config\n"
        "It prints a whole configuration: copy its \"orvex\" entry into the \"mcpServers\" object "
        "of the client's configuration file, or use it as that file when there is none yet.");
    auto dataHome = addDataHomeOption(*command);
    // The real desktop by default: an AI client starts this server to act on the machine in
    // front of the user.
    auto platform = std::make_shared<std::string>(kAutomaticPlatform);
    command->addOption("--platform", *platform, "Desktop backend: " + availablePlatformNames())
        ->defaultValue(*platform);
    command->callback([setup, dataHome, printConfig, platform] {
        if (*printConfig) {
            printClientConfiguration(*dataHome);
            std::exit(kExitDone);
        }
        // The server finds the daemon's sockets and its policy file under the data home, the
        // way orvexd's own option places them.
        useDataHome(*dataHome);
        if (*setup) {
            std::exit(mcp::MCPServerMain::runSetupMode());
        }
        mcp::MCPServerMain::Options options;
        // The real desktop connects on the first tool that needs it, so that a server that is
        // only listed, pinged or asked about its policy never loads it; the simulated desktop
        // and names to be refused are taken at start.
        options.connectPlatformOnFirstUse = *platform == kAutomaticPlatform || *platform == "linux";
        if (options.connectPlatformOnFirstUse) {
            if (const auto problem = displayProblem(); problem && *platform == "linux") {
                std::cerr << "orvex mcp: the linux desktop cannot start: " << *problem << "\n";
                std::exit(kExitUsage);
            }
            options.accessibilityTrusted = [] { return linuxAccessibilityTrusted(); };
        }
        options.connectPlatform = [platform,
                                   onFirstUse = options.connectPlatformOnFirstUse](RunLoop& loop) {
            try {
                return connectPlatform(*platform, loop, PlatformSettings{Paths::fromEnvironment()})
                    .platform;
            } catch (const std::exception& error) {
                if (onFirstUse) {
                    throw;  // the tool call that needed the desktop fails with the reason
                }
                std::cerr << "orvex mcp: " << error.what() << "\n";
                std::exit(kExitUsage);
            }
        };
        mcp::MCPServerMain::runStdioServer(options);
    });
}

}  // namespace orvex::cli
