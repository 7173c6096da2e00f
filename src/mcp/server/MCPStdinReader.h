#pragma once

#include <functional>
#include <string>

#include "mcp/server/MCPLineFramer.h"

namespace orvex::mcp {

class MCPServer;

// The pipe side of the server: blocking reads of up to 64 KiB from standard input, fed to the
// framer, each finished request line handed to the server. Runs on its own thread
// ("orvex.mcp.stdin-reader") until input ends or fails, then calls `onEnd`.
class MCPStdinReader {
  public:
    static constexpr size_t kReadSize = 65536;

    MCPStdinReader(int fd, MCPServer& server) : fd_(fd), server_(server) {}

    // Reads until end of input or a read error, logging which, and returns.
    void run();

  private:
    int fd_;
    MCPServer& server_;
    MCPLineFramer framer_;
};

}  // namespace orvex::mcp
