#pragma once

#include <functional>
#include <string>

#include "base/RunLoop.h"
#include "platform/Platform.h"

namespace orvex::mcp {

// What the stdio server asks of the desktop at start-up.
struct MCPStdioServerOptions {
    // Connects the desktop the tools drive, on the server's main loop: the host's platform
    // choice, the same as the daemon's. Without it the tools have no desktop.
    std::function<Platform(RunLoop&)> connectPlatform;
    // Connects it only when the first tool that needs the desktop is called, so that a server
    // that only answers initialize, ping, tools/list and its own tools never loads the desktop.
    // A connection that fails fails that call with the reason, and the next call tries again.
    // The start-up line about accessibility then comes from `accessibilityTrusted`.
    bool connectPlatformOnFirstUse = false;
    // Whether this process may read and drive other applications' interfaces; when not given,
    // the connected platform's accessibility service says, and without one it is not granted.
    std::function<bool()> accessibilityTrusted;
    // The interpreter of run_shell and shell sessions; empty: the user's login shell.
    std::string shell;
};

// The entry points of the MCP server process, which an AI client starts and talks to over
// standard input and output.
class MCPServerMain {
  public:
    using Options = MCPStdioServerOptions;

    // Serves requests from standard input until it ends, then flushes what is queued for
    // standard output and the audit log and exits with status 0. Never returns.
    [[noreturn]] static void runStdioServer(const Options& options = {});
    // Asks for the permissions of the listen tool, prints the answers on standard output and
    // returns the exit status.
    static int runSetupMode();
};

}  // namespace orvex::mcp
