#include <gtest/gtest.h>
#include <signal.h>

#include "base/AtomicFile.h"
#include "support/MachineClock.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PipedProcess;
using testing::TemporaryHome;

std::map<std::string, std::string> environmentFor(const TemporaryHome& home) {
    return {{"HOME", home.root().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()}};
}

TEST(OrvexdTest, SaysItRunsOnTheSimulatedDesktopStartsTheEngineAndStopsCleanlyOnEachSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryHome home;
        PipedProcess daemon(ORVEXD_PATH, {}, environmentFor(home));
        const auto first = daemon.readStderrLine();
        ASSERT_TRUE(first);
        EXPECT_NE(first->find("[orvexd] Running on the simulated desktop"), std::string::npos)
            << *first;
        ASSERT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "data").string()));
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
        daemon.sendSignal(signal);
        EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Stopped"));
        EXPECT_TRUE(daemon.waitForStderrContaining("[orvexd] Stopped"));
        EXPECT_EQ(daemon.wait(), 0);
    }
}

// The daemon watches the machine's own clock and zone: a new zone file, and a setting of the
// clock, make it plan the date launchers again.
TEST(OrvexdTest, PlansDateLaunchersAgainWhenTheZoneOrTheClockChanges) {
    if (!std::filesystem::exists(testing::kZoneInfo / "Europe/Berlin")) {
        GTEST_SKIP() << "the time-zone database (tzdata) is not installed";
    }
    TemporaryHome home;
    testing::linkZone(home / "localtime", "Europe/Berlin");
    auto environment = environmentFor(home);
    environment["TZ"] = ":" + (home / "localtime").string();
    PipedProcess daemon(ORVEXD_PATH, {}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "The time zone is Europe/Berlin; clock and zone changes are watched"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    testing::linkZone(home / "localtime", "America/New_York");
    EXPECT_TRUE(daemon.waitForStderrContaining(
        "Date launchers planned again: the time zone changed to America/New_York"));
    const bool clockSet = testing::stepClockByOneNanosecond();
    if (clockSet) {
        EXPECT_TRUE(
            daemon.waitForStderrContaining("Date launchers planned again: the clock was set"));
    }
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    if (!clockSet) {
        GTEST_SKIP() << "setting the clock needs CAP_SYS_TIME; the clock watch went untested";
    }
}

TEST(OrvexdTest, DataHomeOptionWinsOverTheEnvironment) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--data-home", (home / "elsewhere").string()},
                        environmentFor(home));
    EXPECT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "elsewhere").string()));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexdTest, LoadsTheUsersDocumentAndLeavesADamagedOneUntouched) {
    struct Case {
        std::string contents;
        bool establishes;  // a readable document with content marks the installation as used
    };
    const Case cases[] = {
        {R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})", true},
        {R"({"shortcuts": [{"id": 1, "name": "Hel)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        TemporaryHome home;
        const auto folder = home / "data" / "Orvex2";
        std::filesystem::create_directories(folder);
        writeFileAtomically(folder / "DataStore.json", c.contents);

        PipedProcess daemon(ORVEXD_PATH, {}, environmentFor(home));
        ASSERT_TRUE(daemon.waitForStderrContaining("Secrets are kept in the file store"));
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity]"));
        daemon.sendSignal(SIGTERM);
        EXPECT_EQ(daemon.wait(), 0);

        EXPECT_EQ(readFile(folder / "DataStore.json"), c.contents);
        EXPECT_EQ(std::filesystem::exists(folder / ".orvexpro-established"), c.establishes);
    }
}

TEST(OrvexdTest, UnknownPlatformIsRefusedWithAClearError) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "amiga"}, environmentFor(home));
    const auto line = daemon.waitForStderrContaining("amiga");
    ASSERT_TRUE(line);
    EXPECT_NE(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
