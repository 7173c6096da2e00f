/*
 * Checks that the host's time zone is worked out from a TZ value, a localtime link and a timezone
 * file, and that LinuxClockEvents announces a new zone or a set clock through a RunLoop. The zone
 * files live in a temporary folder, so the machine's own zone does not decide the results. The
 * event tests subscribe before they make the change, then run the loop until the callback has
 * fired.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "base/RunLoop.h"
#include "platform/linux/HostTimeZone.h"
#include "platform/linux/LinuxClockEvents.h"
#include "support/MachineClock.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::kZoneInfo;
using testing::linkZone;
using testing::stepClockByOneNanosecond;
using testing::TemporaryHome;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

void writeText(const fs::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(HostTimeZoneTest, ReadsTheZoneAsTheCLibraryDoes) {
    if (!fs::exists(kZoneInfo / "Europe/Berlin")) {
        GTEST_SKIP() << "the time-zone database (tzdata) is not installed";
    }
    TemporaryHome home;
    linkZone(home / "localtime", "Europe/Berlin");
    linkZone(home / "travel", "America/New_York");
    // The expected zone is Europe/Rome without the newline, so the reader has to drop it.
    writeText(home / "timezone", "Europe/Rome\n");
    struct Case {
        std::optional<std::string> tz;
        bool hasLocaltime;
        bool hasTimezoneFile;
        std::string zone;
    };
    const std::string travel = (home / "travel").string();
    // A TZ value that resolves beats both files, with or without its leading colon, and a path
    // counts as the zone its link leads to: travel gives America/New_York. An empty TZ, or one
    // naming a missing file, falls through to the localtime link as an unset one does. Without
    // that link the timezone file decides, and without either the answer is UTC.
    const std::vector<Case> cases{
        {"Europe/Paris", true, true, "Europe/Paris"},
        {":Asia/Tokyo", true, true, "Asia/Tokyo"},
        {":" + travel, true, true, "America/New_York"},
        {travel, true, true, "America/New_York"},
        {"", true, true, "Europe/Berlin"},
        {":" + (home / "missing").string(), true, true, "Europe/Berlin"},
        {std::nullopt, true, true, "Europe/Berlin"},
        {std::nullopt, false, true, "Europe/Rome"},
        {std::nullopt, false, false, "UTC"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.tz.value_or("(unset)") + (test.hasLocaltime ? " localtime" : "") +
                     (test.hasTimezoneFile ? " timezone" : ""));
        // Nothing called none is created in the folder, so that path stands for an absent source.
        HostTimeZoneSources sources{test.tz, home / (test.hasLocaltime ? "localtime" : "none"),
                                    home / (test.hasTimezoneFile ? "timezone" : "none")};
        EXPECT_EQ(hostTimeZoneID(sources), test.zone);
    }
}

// Runs the loop until `done` or a safety limit far beyond what the kernel needs.
void runUntil(RunLoop& loop, const std::function<bool()>& done) {
    // Reaching the limit only stops the loop and fails nothing here, so callers must check
    // afterwards that what they waited for happened.
    TimerHandle limit = loop.asyncAfter(10s, [&loop] { loop.stop(); });
    TimerHandle poll = loop.scheduleRepeating(10ms, [&] {
        if (done()) {
            loop.stop();
        }
    });
    loop.run();
    // Both callbacks refer to this call's parameters, so neither timer may stay scheduled after it
    // returns.
    limit.cancel();
    poll.cancel();
}

TEST(LinuxClockEventsTest, AZoneFileMovedIntoPlaceReportsTheNewZoneOnce) {
    if (!fs::exists(kZoneInfo / "Europe/Berlin")) {
        GTEST_SKIP() << "the time-zone database (tzdata) is not installed";
    }
    TemporaryHome home;
    linkZone(home / "localtime", "Europe/Berlin");
    RunLoop loop;
    auto events = LinuxClockEvents::create(loop, {std::nullopt, home / "localtime", home / "tz"});
    ASSERT_FALSE(events->unavailableReason()) << *events->unavailableReason();
    EXPECT_EQ(events->timeZoneID(), "Europe/Berlin");
    std::vector<std::string> zones;
    Subscription subscription = events->onTimeZoneChanged.subscribe(
        [&](const std::string& zone) { zones.push_back(zone); });

    // Files beside it and a link to the same zone again are no change.
    writeText(home / "unrelated", "x");
    linkZone(home / "localtime", "Europe/Berlin");
    // All the changes are made before the loop runs, so the single expected entry also shows that
    // the repeated Berlin link led to no report.
    linkZone(home / "localtime", "Asia/Tokyo");
    runUntil(loop, [&] { return !zones.empty(); });
    EXPECT_THAT(zones, ::testing::ElementsAre("Asia/Tokyo"));
    EXPECT_EQ(events->timeZoneID(), "Asia/Tokyo");
}

TEST(LinuxClockEventsTest, SettingTheClockIsReported) {
    TemporaryHome home;
    RunLoop loop;
    auto events = LinuxClockEvents::create(loop, {std::nullopt, home / "localtime", home / "tz"});
    ASSERT_FALSE(events->unavailableReason()) << *events->unavailableReason();
    int sets = 0;
    Subscription subscription = events->onClockSet.subscribe([&] { ++sets; });
    if (!stepClockByOneNanosecond()) {
        GTEST_SKIP() << "setting the clock needs CAP_SYS_TIME: " << std::strerror(errno);
    }
    runUntil(loop, [&] { return sets > 0; });
    EXPECT_EQ(sets, 1);
}

}  // namespace
}  // namespace orvex
