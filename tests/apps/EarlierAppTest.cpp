#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "persistence/LegacyAppDetector.h"
#include "persistence/LegacyAppWatch.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// Earlier applications are looked for on one display; each test uses a display of its own, so
// that its stand-ins are never seen by daemons other tests start meanwhile.
class EarlierAppTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        savedDisplay_ = display ? std::optional<std::string>(display) : std::nullopt;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    void TearDown() override {
        if (savedDisplay_) {
            ::setenv("DISPLAY", savedDisplay_->c_str(), 1);
        } else {
            ::unsetenv("DISPLAY");
        }
    }
    // A sleeping process whose program file is named `name`, started with `environment` on this
    // test's display. It is returned once the kernel shows it running that program: until its
    // exec is done it is a copy of the test.
    // With `launched`, the process names itself in GIO_LAUNCHED_DESKTOP_FILE_PID, as a desktop
    // launcher does for the program it starts.
    std::unique_ptr<PipedProcess> startProgram(const std::string& name,
                                               std::map<std::string, std::string> environment = {},
                                               bool launched = false) {
        const auto program = home_ / name;
        if (!std::filesystem::exists(program)) {
            std::filesystem::copy_file("/bin/sleep", program);
        }
        environment.emplace("DISPLAY", display_);
        auto process =
            launched ? std::make_unique<PipedProcess>(
                           "/bin/sh",
                           std::vector<std::string>{
                               "-c", R"(export GIO_LAUNCHED_DESKTOP_FILE_PID=$$; exec "$0" 60)",
                               program.string()},
                           environment)
                     : std::make_unique<PipedProcess>(program.string(),
                                                      std::vector<std::string>{"60"}, environment);
        // The kernel shows the new program a moment before the new environment: both must be
        // there, or a look in between finds a process with no display.
        const auto folder = "/proc/" + std::to_string(process->pid());
        for (int look = 0; look < 500; ++look) {
            std::error_code error;
            if (std::filesystem::read_symlink(folder + "/exe", error) == program) {
                std::ifstream environ(folder + "/environ", std::ios::binary);
                const std::string variables{std::istreambuf_iterator<char>(environ), {}};
                if (variables.find("DISPLAY=") != std::string::npos) {
                    break;
                }
            }
            ::usleep(2'000);
        }
        return process;
    }
    std::map<std::string, std::string> daemonEnvironment() const {
        auto environment = environmentFor(home_);
        environment["DISPLAY"] = display_;
        return environment;
    }

    TemporaryHome home_;
    const std::string display_ = ":orvex-earlier-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::optional<std::string> savedDisplay_;
};

TEST_F(EarlierAppTest, FindsTheEarlierApplicationByProgramOrDesktopEntry) {
    struct Case {
        const char* program;
        const char* desktopFile;  // GIO_LAUNCHED_DESKTOP_FILE, when set
        bool launched;            // the variables name this process as the one launched
        std::optional<std::string> identity;
    };
    const Case cases[] = {
        {"Nebo", nullptr, false, "Nebo"},
        {"Orvex Engine", nullptr, false, "Orvex Engine"},
        {"orvex", nullptr, false, std::nullopt},
        {"helper", "/usr/share/applications/com.fernwick.nebo.desktop", true, "com.fernwick.nebo"},
        {"helper", "/home/u/.local/share/applications/com.fernwick.orvex", true,
         "com.fernwick.orvex"},
        {"helper", "/usr/share/applications/org.example.Other.desktop", true, std::nullopt},
        // A terminal the earlier application opened inherits its launcher's variables.
        {"helper", "/usr/share/applications/com.fernwick.nebo.desktop", false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + (c.desktopFile ? c.desktopFile : ""));
        std::map<std::string, std::string> environment;
        if (c.desktopFile) {
            environment["GIO_LAUNCHED_DESKTOP_FILE"] = c.desktopFile;
        }
        const auto process = startProgram(c.program, environment, c.launched);
        const auto found = LegacyAppDetector::findRunningLegacyApp();
        if (c.identity) {
            ASSERT_TRUE(found);
            EXPECT_EQ(found->pid, process->pid());
            EXPECT_EQ(found->identity, *c.identity);
        } else {
            EXPECT_FALSE(found) << found->identity;
        }
    }
}

TEST_F(EarlierAppTest, OneOnAnotherDisplayCompetesForNoneOfOurHotkeys) {
    const auto other = startProgram("Nebo", {{"DISPLAY", display_ + "-other"}});
    EXPECT_FALSE(LegacyAppDetector::findRunningLegacyApp());
    const auto own = startProgram("Nebo");
    const auto found = LegacyAppDetector::findRunningLegacyApp();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, own->pid());
}

TEST_F(EarlierAppTest, DaemonWillNotStartBesideTheEarlierApplication) {
    const auto earlier = startProgram("Nebo");
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake", "--answer-alerts", "0"},
                        daemonEnvironment());
    const auto line = daemon.waitForStderrContaining("Quit Classic Orvex First: ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("Orvex Pro and the previous Orvex app cannot run at the same time."),
              std::string::npos)
        << *line;
    EXPECT_EQ(daemon.wait(), 3);
    // Nothing of the data home was taken: the control socket never opened.
    EXPECT_FALSE(std::filesystem::exists(home_ / "data" / "OrvexPro" / "orvexd.sock"));
}

// The watch reports an earlier application that starts while the engine runs, once, and again
// only after it has gone and come back.
TEST_F(EarlierAppTest, WatchReportsEachLateStartOnce) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    std::vector<pid_t> reported;
    LegacyAppWatch watch(
        loop, [&](const LegacyAppDetector::RunningApp& app) { reported.push_back(app.pid); });
    watch.start();
    driver.advance(LegacyAppWatch::kDefaultInterval);
    EXPECT_TRUE(reported.empty());

    auto earlier = startProgram("Nebo");
    driver.advance(LegacyAppWatch::kDefaultInterval);
    driver.advance(LegacyAppWatch::kDefaultInterval);
    EXPECT_EQ(reported, std::vector<pid_t>{earlier->pid()});

    earlier.reset();
    driver.advance(LegacyAppWatch::kDefaultInterval);
    earlier = startProgram("Nebo");
    driver.advance(LegacyAppWatch::kDefaultInterval);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[1], earlier->pid());

    watch.stop();
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

// A second daemon on the same data home tells the first one, which notes it and goes on.
TEST_F(EarlierAppTest, SecondDaemonHandsOverToTheFirst) {
    PipedProcess first(ORVEXD_PATH, {"--platform", "fake"}, daemonEnvironment());
    ASSERT_TRUE(first.waitForStderrContaining("[Activity] Engine: Started"));
    PipedProcess second(ORVEXD_PATH, {"--platform", "fake"}, daemonEnvironment());
    const auto refusal = second.waitForStderrContaining("already serves this data home");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("; told it of this start"), std::string::npos) << *refusal;
    EXPECT_NE(second.wait(), 0);
    EXPECT_TRUE(first.waitForStderrContaining("Started again: another orvexd (pid " +
                                              std::to_string(second.pid()) + ")"));
    first.sendSignal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

}  // namespace
}  // namespace orvex
