#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace orvex::mcp {

// What the stdio server asks of the desktop at start-up.
struct MCPStdioServerOptions {
    // Whether this process may read and drive other applications' interfaces. Until the
    // desktop's accessibility service is wired in, the server reports it as not granted.
    std::function<bool()> accessibilityTrusted = [] { return false; };
    // The desktop services the workspace, speech, permission and log tools stand on; without
    // them those tools are not offered.
    std::optional<Platform> platform;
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
