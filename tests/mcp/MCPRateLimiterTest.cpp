/*
 * Checks the sliding one-minute limit and the burst that suspends it, on a clock that moves only
 * when a test advances it, so window edges are hit to the millisecond.
 */
#include <gtest/gtest.h>

#include "mcp/server/MCPRateLimiter.h"

namespace orvex::mcp {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;

TEST(MCPRateLimiterTest, ThirtyFirstCallWithinAMinuteIsRefusedUntilTheOldestAges) {
    ManualClock clock;
    MCPRateLimiter limiter(clock);
    // The calls land at 0 s to 29 s, and the clock stands at 30 s after the loop.
    for (int i = 0; i < 30; ++i) {
        EXPECT_TRUE(limiter.acquire(30)) << i;
        clock.advance(seconds(1));
    }
    EXPECT_FALSE(limiter.acquire(30));
    EXPECT_EQ(limiter.remaining(30), 0);

    // The first call was at 0 s; at exactly 60 s it still counts, just after it does not.
    clock.advance(seconds(30));
    EXPECT_FALSE(limiter.acquire(30));
    clock.advance(milliseconds(1));
    EXPECT_TRUE(limiter.acquire(30));
}

TEST(MCPRateLimiterTest, BurstPassesEverythingUntilItEndsAndTakesNoSlots) {
    ManualClock clock;
    MCPRateLimiter limiter(clock);
    EXPECT_TRUE(limiter.acquire(1));
    EXPECT_FALSE(limiter.acquire(1));

    EXPECT_DOUBLE_EQ(limiter.grantBurst(5), 5.0);
    // The one slot is already taken, so these calls pass only because of the burst.
    for (int i = 0; i < 100; ++i) {
        EXPECT_TRUE(limiter.acquire(1));
    }
    clock.advance(milliseconds(4950));
    EXPECT_NEAR(limiter.burstSecondsRemaining(), 0.05, 1e-9);
    EXPECT_TRUE(limiter.acquire(1));

    clock.advance(milliseconds(50));
    EXPECT_EQ(limiter.burstSecondsRemaining(), 0.0);
    EXPECT_FALSE(limiter.acquire(1));
}

TEST(MCPRateLimiterTest, BurstIsClampedAndANewOneReplacesTheOld) {
    struct Case {
        double asked;
        double granted;
    };
    // Grants are held between 1 and 20 seconds: 0.2 and -5 become 1, 90 becomes 20, and 7.5 stays.
    for (const auto& [asked, granted] : {Case{0.2, 1}, Case{90, 20}, Case{-5, 1}, Case{7.5, 7.5}}) {
        ManualClock clock;
        MCPRateLimiter limiter(clock);
        EXPECT_DOUBLE_EQ(limiter.grantBurst(asked), granted) << asked;
        EXPECT_DOUBLE_EQ(limiter.burstSecondsRemaining(), granted) << asked;
    }

    ManualClock clock;
    MCPRateLimiter limiter(clock);
    limiter.grantBurst(20);
    clock.advance(seconds(15));
    // Five of the 20 seconds are left here; the new grant sets 2, neither keeping 5 nor adding up
    // to 7.
    limiter.grantBurst(2);
    EXPECT_DOUBLE_EQ(limiter.burstSecondsRemaining(), 2.0);
}

}  // namespace
}  // namespace orvex::mcp
