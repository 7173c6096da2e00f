// orvexd's tray icon on a session bus of the test's own, whose tray is a stand-in
// StatusNotifierWatcher.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include "platform/RecordingBusService.h"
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

TEST(OrvexdTrayTest, TheDaemonShowsItsIconInTheSessionsTrayButNotOnTheSimulatedDesktop) {
    if (!PrivateBus::isInstalled()) {
        GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
    }
    PrivateBus bus;
    RecordingBusService watcher(bus.address(), "org.kde.StatusNotifierWatcher");
    TemporaryHome home;
    auto environment = environmentFor(home);
    // The machine's desktop stays out of it: the Linux backend comes up headless.
    environment["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    environment["DISPLAY"] = "";
    environment["WAYLAND_DISPLAY"] = "";

    PipedProcess daemon(ORVEXD_PATH, {}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "[orvexd] Tray: the icon is shown by the desktop's StatusNotifierWatcher"));
    EXPECT_THAT(watcher.calls(),
                ElementsAre(StartsWith("/StatusNotifierWatcher "
                                       "org.kde.StatusNotifierWatcher.RegisterStatusNotifierItem "
                                       "\"org.kde.StatusNotifierItem-")));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);

    PipedProcess simulated(ORVEXD_PATH, {"--platform", "fake"}, environment);
    EXPECT_TRUE(simulated.waitForStderrContaining("[orvexd] No tray on the simulated desktop"));
    simulated.sendSignal(SIGTERM);
    EXPECT_EQ(simulated.wait(), 0);
    EXPECT_EQ(watcher.calls().size(), 1u);
}

}  // namespace
}  // namespace orvex
