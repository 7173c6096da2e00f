#include "base/LoopDriver.h"

namespace orvex {

LoopBusyError::LoopBusyError(size_t units)
    : std::runtime_error("still busy after " + std::to_string(units) + " tasks"), units_(units) {}

size_t LoopDriver::runUntilIdle() {
    size_t units = 0;
    while (loop_.performNext()) {
        ++units;
        if (busyLimit_ != 0 && units >= busyLimit_) {
            throw LoopBusyError(units);
        }
    }
    return units;
}

size_t LoopDriver::advance(Duration by) {
    const MonotonicTime target = clock_.now() + by;
    size_t units = runUntilIdle();
    while (true) {
        const auto deadline = loop_.nextDeadline();
        if (!deadline || *deadline > target) {
            break;
        }
        clock_.advanceTo(*deadline);
        units += runUntilIdle();
    }
    clock_.advanceTo(target);
    return units + runUntilIdle();
}

bool LoopDriver::advanceToNextTimer() {
    runUntilIdle();
    const auto deadline = loop_.nextDeadline();
    if (!deadline) {
        return false;
    }
    clock_.advanceTo(*deadline);
    runUntilIdle();
    return true;
}

}  // namespace orvex
