#include "mcp/server/MCPToolScheduler.h"

#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp {

// Four workers on one queue are the four slots: a fifth call waits in the queue until a worker
// is free, exactly as a call waiting on a semaphore of four would, without parking a thread.
MCPToolScheduler::MCPToolScheduler()
    : actuationQueue_("orvex.mcp.tools.actuation"),
      concurrentQueue_("orvex.mcp.tools.concurrent", kConcurrentSlots) {}

void MCPToolScheduler::schedule(const std::string& toolName, Task work) {
    {
        std::lock_guard lock(mutex_);
        ++unfinished_;
    }
    Task counted = [this, work = std::move(work)] {
        struct Finish {
            MCPToolScheduler* scheduler;
            ~Finish() { scheduler->finished(); }
        } finish{this};
        work();
    };
    if (MCPToolNames::actuationQueue().contains(toolName)) {
        actuationQueue_.post(std::move(counted));
    } else {
        concurrentQueue_.post(std::move(counted));
    }
}

void MCPToolScheduler::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
}

void MCPToolScheduler::finished() {
    std::lock_guard lock(mutex_);
    if (--unfinished_ == 0) {
        idle_.notify_all();
    }
}

}  // namespace orvex::mcp
