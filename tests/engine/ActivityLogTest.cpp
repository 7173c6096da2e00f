#include <gtest/gtest.h>

#include <string>

#include "base/Clock.h"
#include "engine/ActivityLog.h"

namespace orvex {
namespace {

ActivityLogEntry numbered(int number) {
    return ActivityLogEntry::make("Engine", std::to_string(number), false,
                                  ManualClock::defaultWallStart());
}

TEST(ActivityLogTest, NewestEntryComesFirst) {
    ActivityLog log;
    EXPECT_TRUE(log.isEmpty());
    log.append(
        ActivityLogEntry::make("Shortcut", "Triggered", false, ManualClock::defaultWallStart()));
    log.append(ActivityLogEntry::make("Engine", "Failed", true, ManualClock::defaultWallStart()));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log.entries()[0].message, "Failed");
    EXPECT_TRUE(log.entries()[0].isError);
    EXPECT_EQ(log.entries()[1].shortcutName, "Shortcut");
    EXPECT_NE(log.entries()[0].id, log.entries()[1].id);
}

TEST(ActivityLogTest, GrowsToAThousandThenDropsBackToTheNewestFiveHundred) {
    struct Case {
        int appends;
        size_t size;
    };
    for (const Case& c : {Case{1000, 1000}, Case{1001, 500}, Case{1501, 1000}, Case{1502, 500}}) {
        ActivityLog log;
        for (int number = 1; number <= c.appends; ++number) {
            log.append(numbered(number));
        }
        ASSERT_EQ(log.size(), c.size) << c.appends << " appends";
        EXPECT_EQ(log.entries().front().message, std::to_string(c.appends));
        EXPECT_EQ(log.entries().back().message, std::to_string(c.appends - c.size + 1));
    }
}

}  // namespace
}  // namespace orvex
