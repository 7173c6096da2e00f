/*
 * Checks the conversions between wall time, seconds counted from 2001 and ISO 8601 text. Known
 * Unix timestamps serve as the fixed points, so formatting and parsing are mostly tested
 * separately, and a round trip is used at the far ends of the range.
 */
#include <gtest/gtest.h>

#include "base/DateFormats.h"

namespace orvex {
namespace {

using namespace std::chrono;

WallTime unixSeconds(int64_t value) {
    return WallTime{seconds{value}};
}

TEST(DateFormatsTest, ReferenceDateIsTheStartOf2001) {
    // 978307200 is the Unix time of 2001-01-01T00:00:00Z, so it maps to zero and earlier moments
    // become negative.
    EXPECT_EQ(referenceSeconds(unixSeconds(978307200)), 0.0);
    EXPECT_DOUBLE_EQ(referenceSeconds(unixSeconds(978307200 + 86400) + milliseconds{500}), 86400.5);
    EXPECT_EQ(fromReferenceSeconds(-1.0), unixSeconds(978307199));
    EXPECT_EQ(fromReferenceSeconds(referenceSeconds(ManualClock::defaultWallStart())),
              ManualClock::defaultWallStart());
}

TEST(DateFormatsTest, FormatsUtcWithAndWithoutMilliseconds) {
    const WallTime time = unixSeconds(1797089461) + milliseconds{7};  // 2026-12-12T15:31:01.007Z
    EXPECT_EQ(formatISO8601(time), "2026-12-12T15:31:01Z");
    EXPECT_EQ(formatISO8601(time, true), "2026-12-12T15:31:01.007Z");
    // A time before 1970 must round down to its day: -1 is the last second of 1969-12-31, not a
    // negative time on 1970-01-01.
    EXPECT_EQ(formatISO8601(unixSeconds(-1)), "1969-12-31T23:59:59Z");
}

TEST(DateFormatsTest, ParsesZonesAndFractions) {
    const WallTime expected = unixSeconds(1797089461);
    struct Case {
        const char* text;
        WallTime value;
    };
    // The offset is subtracted to reach UTC: 10:01:01 at -0530 becomes 10:01:01 plus 5:30, which
    // is 15:31:01. Offsets may be written with a colon, without one, or as hours alone.
    const Case cases[] = {
        {"2026-12-12T15:31:01Z", expected},
        {"2026-12-12T16:31:01+01:00", expected},
        {"2026-12-12T10:01:01-0530", expected},
        {"2026-12-12T17:31:01+02", expected},
        {"2026-12-12T15:31:01.250Z", expected + milliseconds{250}},
        {"2024-02-29T00:00:00Z", unixSeconds(1709164800)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseISO8601(c.text);
        ASSERT_TRUE(parsed.has_value());
        EXPECT_EQ(*parsed, c.value);
    }
}

TEST(DateFormatsTest, ReadsTheWholeRangeTheClockHolds) {
    // Both dates lie close to the limits of a signed 64-bit count of nanoseconds around 1970,
    // where careless arithmetic would overflow.
    EXPECT_EQ(formatISO8601(*parseISO8601("2262-04-11T00:00:00Z")), "2262-04-11T00:00:00Z");
    EXPECT_EQ(formatISO8601(*parseISO8601("1678-01-01T00:00:00Z")), "1678-01-01T00:00:00Z");
}

TEST(DateFormatsTest, RefusesMalformedAndImpossibleDates) {
    // February 29 is refused here because 2025 is not a leap year, though the same day in 2024
    // parses.
    for (const char* text :
         {"", "2026-12-12", "2026-12-12T15:31:01", "2026-12-12 15:31:01Z", "2026-13-01T00:00:00Z",
          "2025-02-29T00:00:00Z", "2026-12-12T24:00:00Z", "2026-12-12T15:31:01Zjunk",
          "2026-12-12T15:31:01.Z", "2026-12-12T15:31:01+2",
          // Beyond what the clock can hold: refused rather than wrapped round.
          "9999-12-31T23:59:59Z", "0001-01-01T00:00:00Z", "2263-01-01T00:00:00Z"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(parseISO8601(text).has_value());
    }
}

}  // namespace
}  // namespace orvex
