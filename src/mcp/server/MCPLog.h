#pragma once

#include <functional>
#include <string_view>

namespace orvex::mcp {

// The MCP server's operator log. Standard output belongs to the protocol, so every line goes to
// standard error as "[HH:mm:ss.SSS] message", written synchronously in one write so that lines
// from different threads never interleave. Safe from any thread.
class MCPLog {
  public:
    using Sink = std::function<void(std::string_view message)>;

    static void write(std::string_view message);
    // Sends messages (without the time stamp) to `sink` instead of standard error; an empty sink
    // restores standard error. For tests.
    static void setSink(Sink sink);
};

}  // namespace orvex::mcp
