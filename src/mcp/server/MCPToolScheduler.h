#pragma once

#include <string>

#include "base/Executor.h"
#include "base/ThreadQueue.h"

namespace orvex::mcp {

// Runs tool calls off the reader thread. Calls of the actuation-queue set run strictly one at
// a time in arrival order on "orvex.mcp.tools.actuation", so synthesised input never
// interleaves; every other call runs on "orvex.mcp.tools.concurrent", at most four at once,
// the rest waiting in that queue. schedule() is safe from any thread.
class MCPToolScheduler {
  public:
    static constexpr unsigned kConcurrentSlots = 4;

    MCPToolScheduler();

    void schedule(const std::string& toolName, Task work);

  private:
    SerialQueue actuationQueue_;
    ThreadQueue concurrentQueue_;
};

}  // namespace orvex::mcp
