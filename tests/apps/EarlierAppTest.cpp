#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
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
    // What an installation of the earlier application leaves: its data folder with its files.
    void installEarlierApplication() const {
        const auto folder = home_.paths().preferencesFolder() / "Nebo";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / "Shortcuts.plist") << "<plist version=\"1.0\"><dict/></plist>";
    }
    std::optional<LegacyAppDetector::RunningApp> findEarlier() const {
        return LegacyAppDetector::findRunningLegacyApp(home_.paths());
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
    installEarlierApplication();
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
        const auto found = findEarlier();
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
    installEarlierApplication();
    const auto other = startProgram("Nebo", {{"DISPLAY", display_ + "-other"}});
    EXPECT_FALSE(findEarlier());
    const auto own = startProgram("Nebo");
    const auto found = findEarlier();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->pid, own->pid());
}

// A program that only has one of the earlier names is somebody else's: nothing is detected
// until one of the earlier application's folders holds one of its files.
TEST_F(EarlierAppTest, AProgramsNameAloneIsNoEarlierApplication) {
    const auto nebo = startProgram("Nebo");
    const auto orvex = startProgram("Orvex");
    const auto paths = home_.paths();
    struct Step {
        const char* installed;
        std::function<void()> make;
        bool detected;
    };
    const Step steps[] = {
        {"nothing", [] {}, false},
        {"an empty Nebo folder",
         [&] { std::filesystem::create_directories(paths.preferencesFolder() / "Nebo"); }, false},
        {"chat channels in the Orvex folder",
         [&] {
             std::filesystem::create_directories(paths.channelFolder());
             std::ofstream(paths.channelFolder() / "ChannelStore.json") << "{}";
         },
         false},
        {"the earlier application's data", [&] { installEarlierApplication(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.installed);
        step.make();
        EXPECT_EQ(findEarlier().has_value(), step.detected);
    }
}

// orvexd never refuses to start because of another program: beside one named like the earlier
// application it runs as usual, and beside the installed earlier application it says so and
// runs all the same.
TEST_F(EarlierAppTest, DaemonStartsBesideTheEarlierApplicationAndSaysSoOnlyWhenItIsInstalled) {
    const auto earlier = startProgram("Nebo");
    for (const bool installed : {false, true}) {
        SCOPED_TRACE(installed ? "installed" : "only a name");
        if (installed) {
            installEarlierApplication();
        }
        PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake", "--answer-alerts", "0"},
                            daemonEnvironment());
        // What the daemon says before its engine starts.
        std::string output;
        bool started = false;
        while (auto line = daemon.readStderrLine()) {
            output += *line + "\n";
            if (line->find("[Activity] Engine: Started") != std::string::npos) {
                started = true;
                break;
            }
        }
        EXPECT_TRUE(started) << output;
        daemon.sendSignal(SIGTERM);
        EXPECT_EQ(daemon.wait(), 0);
        EXPECT_EQ(output.find("The Earlier Orvex Is Running: The previous Orvex (or Nebo) is "
                              "running on this display.") != std::string::npos,
                  installed)
            << output;
        EXPECT_EQ(output.find("The earlier application runs (Nebo, pid " +
                              std::to_string(earlier->pid()) + ")") != std::string::npos,
                  installed)
            << output;
        EXPECT_EQ(output.find("menu bar"), std::string::npos);
    }
}

// The watch reports an earlier application that starts while the engine runs, once, and again
// only after it has gone and come back.
TEST_F(EarlierAppTest, WatchReportsEachLateStartOnce) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    std::vector<pid_t> reported;
    installEarlierApplication();
    LegacyAppWatch watch(
        loop, [&](const LegacyAppDetector::RunningApp& app) { reported.push_back(app.pid); },
        [this] { return findEarlier(); });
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
