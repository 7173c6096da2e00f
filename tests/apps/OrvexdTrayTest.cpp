// orvexd's tray icon on a session bus of the test's own, whose tray is a stand-in
// StatusNotifierWatcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/RecordingBusService.h"
#include "platform/TrayReader.h"
#include "support/OrvexCommand.h"
#include "support/PipedProcess.h"
#include "support/PrivateBus.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using testing::environmentFor;
using testing::PipedProcess;
using testing::PrivateBus;
using testing::RecordingBusService;
using ::testing::StartsWith;
using testing::TemporaryHome;
using testing::TrayReader;

// The file's text once it has `lines` lines, polled while the terminal the daemon started writes
// it; what it holds after ten seconds otherwise.
std::string linesOf(const std::filesystem::path& file, size_t lines) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        std::ifstream in(file);
        std::stringstream read;
        read << in.rdbuf();
        text = read.str();
        if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return text;
}

// The daemon in a temporary home on a bus of its own with a stand-in tray.
class OrvexdTrayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateBus::isInstalled()) {
            GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        }
        bus = std::make_unique<PrivateBus>();
        watcher =
            std::make_unique<RecordingBusService>(bus->address(), "org.kde.StatusNotifierWatcher");
        environment = environmentFor(home);
        // The machine's desktop stays out of it: the Linux backend comes up headless.
        environment["DBUS_SESSION_BUS_ADDRESS"] = bus->address();
        environment["DISPLAY"] = "";
        environment["WAYLAND_DISPLAY"] = "";
    }

    TemporaryHome home;
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<RecordingBusService> watcher;
    std::map<std::string, std::string> environment;
};

TEST_F(OrvexdTrayTest, TheDaemonShowsItsIconInTheSessionsTrayButNotOnTheSimulatedDesktop) {
    PipedProcess daemon(ORVEXD_PATH, {}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "[orvexd] Tray: the icon is shown by the desktop's StatusNotifierWatcher"));
    EXPECT_THAT(watcher->calls(),
                ElementsAre(StartsWith("/StatusNotifierWatcher "
                                       "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem "
                                       "\"org.kde.StatusNotifierItem-")));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);

    PipedProcess simulated(ORVEXD_PATH, {"--platform", "fake"}, environment);
    EXPECT_TRUE(simulated.waitForStderrContaining("[orvexd] No tray on the simulated desktop"));
    simulated.sendSignal(SIGTERM);
    EXPECT_EQ(simulated.wait(), 0);
    EXPECT_EQ(watcher->calls().size(), 1u);
}

// "Edit shortcuts" and "Open log" open the user's terminal ($TERMINAL, here a script that writes
// down what it was asked to run) on orvex's commands, for the daemon's own data home.
TEST_F(OrvexdTrayTest, EditShortcutsAndOpenLogRunOrvexInTheUsersTerminal) {
    const auto asked = home / "terminal-asked";
    const auto terminal = home / "terminal";
    std::ofstream(terminal) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" << asked.string() << "'\n";
    std::filesystem::permissions(terminal, std::filesystem::perms::owner_all);
    environment["TERMINAL"] = terminal.string();
    const std::string dataHome = (home / "elsewhere").string();

    PipedProcess daemon(ORVEXD_PATH, {"--data-home", dataHome}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining("[orvexd] Tray: "));
    ASSERT_EQ(watcher->calls().size(), 1u);
    const std::string call = watcher->calls().front();
    const auto quote = call.find('"');
    TrayReader reader(bus->address(), call.substr(quote + 1, call.size() - quote - 2));
    EXPECT_EQ(reader.click(reader.idOf("Edit shortcuts")), "");
    EXPECT_EQ(reader.click(reader.idOf("Open log")), "");
    // The two terminals start side by side, in either order.
    std::vector<std::string> lines;
    std::stringstream text(linesOf(asked, 2));
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    EXPECT_THAT(lines,
                ::testing::UnorderedElementsAre(
                    ::testing::MatchesRegex("-e (.*/)?orvex edit --data-home " + dataHome),
                    ::testing::MatchesRegex("-e (.*/)?orvex log -f --data-home " + dataHome)));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
