#pragma once

#include "base/Clock.h"
#include "base/RunLoop.h"

namespace orvex {

// Drives a RunLoop on a manual clock from the calling thread, for tests and simulations: time
// moves only through advance(), and every timer that falls due inside the step fires at its own
// deadline (the clock reads that deadline while it runs), in deadline order, ties in the order
// they were scheduled, each followed by the tasks it queued.
class LoopDriver {
  public:
    LoopDriver(RunLoop& loop, ManualClock& clock) : loop_(loop), clock_(clock) {}

    // Runs queued tasks and due timers until nothing is ready. Returns how many units ran.
    size_t runUntilIdle();
    // Moves the clock forward by `by`, firing what falls due on the way, and ends idle at
    // exactly the old time plus `by`.
    size_t advance(Duration by);
    // Advances to the next timer's deadline (if any) and runs what is then ready.
    bool advanceToNextTimer();

    RunLoop& loop() { return loop_; }
    ManualClock& clock() { return clock_; }

  private:
    RunLoop& loop_;
    ManualClock& clock_;
};

}  // namespace orvex
