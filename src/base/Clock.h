#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace orvex {

// Monotonic time drives every timer and time-out; wall time is what dates, schedules and log
// stamps show. Keeping both behind one interface lets tests move time by hand.
using Duration = std::chrono::nanoseconds;
using MonotonicTime = std::chrono::steady_clock::time_point;
using WallTime = std::chrono::system_clock::time_point;

// The longest delay a timer is given: a stored document may hold any number, and converting a
// huge one to nanoseconds would overflow.
inline constexpr double kLongestDelaySeconds = 100.0 * 365.25 * 24 * 3600;

// Converts seconds given as a floating-point number (the unit most settings use) to a Duration.
// Values beyond a hundred years either way are clamped there, and NaN counts as zero, so that
// whatever a document holds gives a valid duration.
inline Duration durationFromSeconds(double value) {
    if (!(value == value)) {
        return Duration::zero();
    }
    if (value > kLongestDelaySeconds) {
        value = kLongestDelaySeconds;
    } else if (value < -kLongestDelaySeconds) {
        value = -kLongestDelaySeconds;
    }
    return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(value));
}

class Clock {
  public:
    virtual ~Clock() = default;
    virtual MonotonicTime now() const = 0;
    virtual WallTime wallNow() const = 0;
    // True when time passes by itself; a manual clock only moves when told.
    virtual bool isReal() const = 0;
};

// The clocks of the machine. Safe from any thread.
class SystemClock final : public Clock {
  public:
    MonotonicTime now() const override { return std::chrono::steady_clock::now(); }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }
    bool isReal() const override { return true; }

    // The process-wide real clock, for code that has no clock injected (the host's main).
    static SystemClock& instance();
};

// A clock that moves only when advanced. Wall time moves with monotonic time and can also be
// set on its own (a user changing the date or time zone). Safe from any thread.
class ManualClock final : public Clock {
  public:
    explicit ManualClock(WallTime wallStart = defaultWallStart());

    MonotonicTime now() const override;
    WallTime wallNow() const override;
    bool isReal() const override { return false; }

    // Moves both clocks forward. Negative durations are refused.
    void advance(Duration by);
    // Jumps to a later monotonic instant (no-op when it is not later).
    void advanceTo(MonotonicTime instant);
    // Sets the wall clock without moving monotonic time, as a date change on the machine does.
    void setWallTime(WallTime wall);

    // 2026-01-01T00:00:00Z: a fixed, recognisable start so that test output is stable.
    static WallTime defaultWallStart();

  private:
    mutable std::mutex mutex_;
    MonotonicTime now_;
    WallTime wall_;
};

}  // namespace orvex
