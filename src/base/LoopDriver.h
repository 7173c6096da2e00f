#pragma once

#include <cstddef>
#include <stdexcept>

#include "base/Clock.h"
#include "base/RunLoop.h"

namespace orvex {

// The loop still had work ready after the driver's busy limit of units at one instant.
class LoopBusyError : public std::runtime_error {
  public:
    explicit LoopBusyError(size_t units);
    size_t units() const { return units_; }

  private:
    size_t units_;
};

// Drives a RunLoop on a manual clock from the calling thread, for tests and simulations: time
// moves only through advance(), and every timer that falls due inside the step fires at its own
// deadline (the clock reads that deadline while it runs), in deadline order, ties in the order
// they were scheduled, each followed by the tasks it queued.
class LoopDriver {
  public:
    LoopDriver(RunLoop& loop, ManualClock& clock) : loop_(loop), clock_(clock) {}

    // How many units may run at one instant of the clock before runUntilIdle gives up; 0, the
    // default, sets no limit.
    // On a real machine work that never waits keeps a thread busy while time goes on; on a
    // manual clock it would keep the driver from ever returning, so a simulation sets a limit
    // and reports the runaway instead of hanging.
    void setBusyLimit(size_t units) { busyLimit_ = units; }

    // Runs queued tasks and due timers until nothing is ready. Returns how many units ran.
    // Throws LoopBusyError when the busy limit is reached first; what was not run stays queued.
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
    size_t busyLimit_ = 0;
};

}  // namespace orvex
