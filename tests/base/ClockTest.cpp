/*
 * Checks that converting seconds to a duration always lands in a bounded range, and that a manual
 * clock keeps elapsed time apart from the wall date.
 */
#include <gtest/gtest.h>

#include <limits>

#include "base/Clock.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

TEST(ClockTest, SecondsFromAnyStoredNumberGiveAValidDuration) {
    constexpr double infinity = std::numeric_limits<double>::infinity();
    const Duration century = durationFromSeconds(kLongestDelaySeconds);
    EXPECT_EQ(durationFromSeconds(0.5), 500ms);
    EXPECT_EQ(durationFromSeconds(-2), -2s);
    // NaN has no order to clamp by, so it becomes zero, while infinities and huge values stop at
    // the longest delay of their sign.
    EXPECT_EQ(durationFromSeconds(std::numeric_limits<double>::quiet_NaN()), 0s);
    EXPECT_EQ(durationFromSeconds(infinity), century);
    EXPECT_EQ(durationFromSeconds(1e300), century);
    EXPECT_EQ(durationFromSeconds(-infinity), -century);
    EXPECT_GT(century, 24h * 365 * 99);
}

TEST(ClockTest, ManualClockMovesOnlyWhenToldAndWallTimeFollows) {
    ManualClock clock;
    const auto start = clock.now();
    const auto wallStart = clock.wallNow();
    clock.advance(90s);
    EXPECT_EQ(clock.now() - start, 90s);
    EXPECT_EQ(clock.wallNow() - wallStart, 90s);
    // An earlier target is ignored without an error, whereas a negative step passed to advance()
    // throws.
    clock.advanceTo(start);  // never backwards
    EXPECT_EQ(clock.now() - start, 90s);
    clock.setWallTime(wallStart);  // a date change moves the wall clock alone
    EXPECT_EQ(clock.wallNow(), wallStart);
    EXPECT_EQ(clock.now() - start, 90s);
    EXPECT_THROW(clock.advance(-1s), std::invalid_argument);
}

}  // namespace
}  // namespace orvex
