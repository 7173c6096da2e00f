/*
 * Supplies the shared machine clock and the hand-moved one, whose two times sit behind one mutex
 * so a reader never sees a half-made step.
 */
#include "base/Clock.h"

#include <stdexcept>

namespace orvex {

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

ManualClock::ManualClock(WallTime wallStart) : now_(MonotonicTime{}), wall_(wallStart) {}

MonotonicTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

WallTime ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

void ManualClock::advance(Duration by) {
    if (by < Duration::zero()) {
        throw std::invalid_argument("a manual clock cannot go backwards");
    }
    std::lock_guard lock(mutex_);
    // Both times take the same step, so their distance changes only through setWallTime().
    now_ += by;
    wall_ += std::chrono::duration_cast<WallTime::duration>(by);
}

void ManualClock::advanceTo(MonotonicTime instant) {
    std::lock_guard lock(mutex_);
    if (instant <= now_) {
        return;
    }
    // Wall time goes first because the step is measured from the old now_; assigning now_ earlier
    // would make it zero.
    wall_ += std::chrono::duration_cast<WallTime::duration>(instant - now_);
    now_ = instant;
}

void ManualClock::setWallTime(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
}

WallTime ManualClock::defaultWallStart() {
    // 2026-01-01T00:00:00Z in seconds since the Unix epoch.
    return WallTime{std::chrono::seconds{1767225600}};
}

}  // namespace orvex
