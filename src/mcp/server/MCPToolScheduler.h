#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

#include "base/Executor.h"
#include "base/ThreadQueue.h"

namespace orvex::mcp {

// Runs tool calls off the reader thread. Calls of the actuation-queue set run strictly one at
// a time in arrival order on "orvex.mcp.tools.actuation", so synthesised input never
// interleaves; every other call runs on "orvex.mcp.tools.concurrent", at most four at once,
// the rest waiting in that queue. schedule() is safe from any thread. Destroying the scheduler
// runs what is queued and waits for the calls in hand.
class MCPToolScheduler {
  public:
    static constexpr unsigned kConcurrentSlots = 4;

    MCPToolScheduler();

    void schedule(const std::string& toolName, Task work);
    // Runs `work` on the calling thread when it would start at once on the concurrent queue
    // anyway: it is not an actuation-queue call and fewer than four calls are in hand there, so
    // it overtakes no waiting call and no more than four run together. Saves two thread
    // hand-offs for work that never blocks. False, with nothing run, when the call must queue.
    bool runHereIfFree(const std::string& toolName, const Task& work);
    // Waits until every call scheduled so far has ended.
    void waitUntilIdle();

  private:
    void finished(bool concurrent);

    // Declared before the queues, so they are still there while the queues' workers finish.
    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t unfinished_ = 0;
    // Calls of the concurrent queue that are waiting or running.
    std::size_t concurrentInHand_ = 0;
    SerialQueue actuationQueue_;
    ThreadQueue concurrentQueue_;
};

}  // namespace orvex::mcp
