#include "mcp/server/MCPToolScheduler.h"

#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp {

// Four workers on one queue are the four slots: a fifth call waits in the queue until a worker
// is free, exactly as a call waiting on a semaphore of four would, without parking a thread.
MCPToolScheduler::MCPToolScheduler()
    : actuationQueue_("orvex.mcp.tools.actuation"),
      concurrentQueue_("orvex.mcp.tools.concurrent", kConcurrentSlots) {}

void MCPToolScheduler::schedule(const std::string& toolName, Task work) {
    const bool concurrent = !MCPToolNames::actuationQueue().contains(toolName);
    {
        std::lock_guard lock(mutex_);
        ++unfinished_;
        if (concurrent) {
            ++concurrentInHand_;
        }
    }
    Task counted = [this, concurrent, work = std::move(work)] {
        struct Finish {
            MCPToolScheduler* scheduler;
            bool concurrent;
            ~Finish() { scheduler->finished(concurrent); }
        } finish{this, concurrent};
        work();
    };
    if (concurrent) {
        concurrentQueue_.post(std::move(counted));
    } else {
        actuationQueue_.post(std::move(counted));
    }
}

bool MCPToolScheduler::runHereIfFree(const std::string& toolName, const Task& work) {
    if (MCPToolNames::actuationQueue().contains(toolName)) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        if (concurrentInHand_ >= kConcurrentSlots) {
            return false;
        }
        ++unfinished_;
        ++concurrentInHand_;
    }
    struct Finish {
        MCPToolScheduler* scheduler;
        ~Finish() { scheduler->finished(true); }
    } finish{this};
    work();
    return true;
}

void MCPToolScheduler::waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return unfinished_ == 0; });
}

void MCPToolScheduler::finished(bool concurrent) {
    std::lock_guard lock(mutex_);
    if (concurrent) {
        --concurrentInHand_;
    }
    if (--unfinished_ == 0) {
        idle_.notify_all();
    }
}

}  // namespace orvex::mcp
