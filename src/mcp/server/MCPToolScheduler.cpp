#include "mcp/server/MCPToolScheduler.h"

#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp {

// Four workers on one queue are the four slots: a fifth call waits in the queue until a worker
// is free, exactly as a call waiting on a semaphore of four would, without parking a thread.
MCPToolScheduler::MCPToolScheduler()
    : actuationQueue_("orvex.mcp.tools.actuation"),
      concurrentQueue_("orvex.mcp.tools.concurrent", kConcurrentSlots) {}

void MCPToolScheduler::schedule(const std::string& toolName, Task work) {
    if (MCPToolNames::actuationQueue().contains(toolName)) {
        actuationQueue_.post(std::move(work));
    } else {
        concurrentQueue_.post(std::move(work));
    }
}

}  // namespace orvex::mcp
