/*
 * Keeps the times of granted calls in a queue and drops expired ones from the front whenever the
 * budget is consulted. A burst is a single deadline checked ahead of that queue. The limit is
 * passed in on each call, so a changed policy applies to calls already counted.
 */
#include "mcp/server/MCPRateLimiter.h"

#include <algorithm>
#include <cmath>

namespace orvex::mcp {

void MCPRateLimiter::dropExpiredLocked(MonotonicTime now) {
    while (!recentActuations_.empty() && now - recentActuations_.front() > kWindow) {
        recentActuations_.pop_front();
    }
}

bool MCPRateLimiter::acquire(int limit) {
    const MonotonicTime now = clock_.now();
    std::lock_guard lock(mutex_);
    if (burstUntil_ && *burstUntil_ > now) {
        // Not recorded, so calls made during a burst use up none of the later budget.
        return true;
    }
    dropExpiredLocked(now);
    // Without the max, a limit of -1 would convert to a huge size and admit everything.
    if (recentActuations_.size() < static_cast<size_t>(std::max(limit, 0))) {
        recentActuations_.push_back(now);
        return true;
    }
    return false;
}

double MCPRateLimiter::grantBurst(double seconds) {
    // A value that is not a number would make the deadline meaningless; grant the full burst.
    const double granted =
        std::isnan(seconds) ? kMaxBurstSeconds : std::clamp(seconds, 1.0, kMaxBurstSeconds);
    const MonotonicTime now = clock_.now();
    std::lock_guard lock(mutex_);
    burstUntil_ = now + durationFromSeconds(granted);
    return granted;
}

int MCPRateLimiter::remaining(int limit) {
    const MonotonicTime now = clock_.now();
    std::lock_guard lock(mutex_);
    dropExpiredLocked(now);
    // A limit lowered to 10 with 12 calls recorded gives 0, not -2.
    return std::max(0, limit - static_cast<int>(recentActuations_.size()));
}

double MCPRateLimiter::burstSecondsRemaining() const {
    const MonotonicTime now = clock_.now();
    std::lock_guard lock(mutex_);
    if (!burstUntil_ || *burstUntil_ <= now) {
        return 0.0;
    }
    return std::chrono::duration<double>(*burstUntil_ - now).count();
}

}  // namespace orvex::mcp
