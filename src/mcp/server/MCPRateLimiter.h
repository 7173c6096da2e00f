#pragma once

#include <deque>
#include <mutex>
#include <optional>

#include "base/Clock.h"

namespace orvex::mcp {

// The budget of actuating calls: at most `limit` in any 60 seconds, lifted entirely while a
// burst granted by boost_rate_limit lasts. Process-wide and never persisted. One lock guards
// the timestamps and the burst; safe from any thread.
class MCPRateLimiter {
  public:
    static constexpr Duration kWindow = std::chrono::seconds(60);
    static constexpr double kMaxBurstSeconds = 20.0;

    explicit MCPRateLimiter(Clock& clock) : clock_(clock) {}

    // Takes one slot and says whether the call may go on. A live burst always passes.
    bool acquire(int limit);
    // Grants unlimited actuations for `seconds` (clamped to 1...20) from now, replacing any
    // running burst, and returns the seconds granted.
    double grantBurst(double seconds);
    // The limit minus the actuations of the last 60 seconds, never below zero.
    int remaining(int limit);
    // Seconds until the burst ends, zero when none is live.
    double burstSecondsRemaining() const;

  private:
    void dropExpiredLocked(MonotonicTime now);

    Clock& clock_;
    mutable std::mutex mutex_;
    std::deque<MonotonicTime> recentActuations_;
    std::optional<MonotonicTime> burstUntil_;
};

}  // namespace orvex::mcp
