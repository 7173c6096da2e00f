#include "mcp/server/MCPServerMain.h"

#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <thread>

#include "base/RunLoop.h"
#include "mcp/server/MCPLog.h"
#include "mcp/server/MCPPermissionSetup.h"
#include "mcp/server/MCPServer.h"
#include "mcp/server/MCPStdinReader.h"
#include "mcp/server/tools/MCPLocalTools.h"
#include "platform/Accessibility.h"
#include "platform/DesktopServiceFixes.h"

namespace orvex::mcp {

void MCPServerMain::runStdioServer(const Options& options) {
    // A client that closes its end of our standard output must not kill the server: the write
    // fails and the line is dropped, and the server goes on until its input ends.
    std::signal(SIGPIPE, SIG_IGN);

    RunLoop mainLoop;
    MCPServerEnvironment environment = MCPServerEnvironment::forProcess();
    if (options.connectPlatform && !options.connectPlatformOnFirstUse) {
        environment.platform = options.connectPlatform(mainLoop);
    }
    const Platform platform = environment.platform;
    MCPLocalToolOptions toolOptions;
    toolOptions.clock = environment.clock;
    toolOptions.supportFolder = environment.supportFolder;
    toolOptions.agentName = [session = environment.session] { return session->agentName(); };
    toolOptions.sleep = environment.sleep;
    toolOptions.shell = options.shell;
    toolOptions.services = MCPLocalToolServices::from(platform);
    if (options.connectPlatform && options.connectPlatformOnFirstUse) {
        // The backends set up their watches and timers on the main loop, as they do when they
        // connect at start; the platform then lives as long as the process.
        toolOptions.connectServices = [&mainLoop, connect = options.connectPlatform,
                                       connected = std::make_shared<Platform>()] {
            return mainLoop.sync([&] {
                *connected = connect(mainLoop);
                return MCPLocalToolServices::from(*connected);
            });
        };
    }
    // Lives until the process exits: the registered tools point into it.
    const auto localTools = std::make_shared<MCPLocalTools>(std::move(toolOptions));
    environment.registerTools = [localTools](MCPToolRegistry& registry) {
        localTools->registerInto(registry);
    };
    const std::shared_ptr<MCPServer> server = MCPServer::create(environment, STDOUT_FILENO);

    MCPLog::write(
        "OrvexProMCP server v1.0.0 starting (reader thread + background tool executor)...");
    if (server->session().checkToken()) {
        MCPLog::write("✅ MCP auth token accepted from ORVEX_MCP_TOKEN.");
    } else {
        MCPLog::write(
            "⚠️  Set ORVEX_MCP_TOKEN (min 16 chars) in your MCP client env to enable "
            "tools/call.");
    }
    const bool trusted = options.accessibilityTrusted ? options.accessibilityTrusted()
                         : platform.accessibility     ? platform.accessibility->isTrusted()
                                                      : false;
    if (trusted) {
        MCPLog::write("✅ The accessibility bus (AT-SPI) answers.");
    } else {
        MCPLog::write(
            "⚠️  The accessibility bus (AT-SPI) of an X11 session does not answer. Interface "
            "tools (read_screen, find_element, click_element, click_menu, dismiss_dialog) will "
            "fail.");
        MCPLog::write(std::string("   ") + desktop_fixes::kAccessibilityBus);
    }

    std::thread reader([server, localTools] {
        // Thread names are limited to 15 characters, so the label is shortened here.
        pthread_setname_np(pthread_self(), "orvex.mcp.stdin");
        MCPStdinReader(STDIN_FILENO, *server).run();
        // Answers already queued reach the client; tool calls still running are not awaited.
        server->flush();
        // No shell session outlives the server.
        localTools->shutdown();
        std::_Exit(0);
    });
    reader.detach();

    // Tools that need the main thread's loop find it running.
    mainLoop.run();
    std::_Exit(0);
}

int MCPServerMain::runSetupMode() {
    RunLoop mainLoop;
    MCPDefaultPermissionRequester requester;
    MCPPermissionSetup setup(mainLoop, std::cout, requester, [&mainLoop] { mainLoop.stop(); });
    mainLoop.post([&setup] { setup.start(); });
    mainLoop.run();
    return 0;
}

}  // namespace orvex::mcp
