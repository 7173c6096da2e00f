#pragma once

#include <thread>

#include "base/RunLoop.h"

namespace orvex::testing {

// A real loop on the real clock, run on a thread of its own for as long as the test keeps it,
// for components served on the loop (sockets) that the test talks to with blocking clients from
// its own thread. Declare it before the components, so that they are gone before it stops.
class LoopThread {
  public:
    LoopThread() : thread_([this] { loop_.run(); }) {}
    ~LoopThread() {
        loop_.stop();
        thread_.join();
    }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    RunLoop& loop() { return loop_; }

  private:
    RunLoop loop_;
    std::thread thread_;
};

}  // namespace orvex::testing
