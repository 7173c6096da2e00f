// The front application of a GNOME session from the accessibility bus, on a real headless Mutter
// with its own session bus (where the accessibility bus starts on demand), as GTK 3 windows shown
// natively on Wayland take the keyboard one after the other.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/LoopDriver.h"
#include "platform/kde/KwinPolling.h"
#include "platform/linux/atspi/AtspiWorkspace.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gnome/MutterRemoteDesktopInput.h"
#include "support/KwinSession.h"
#include "support/MutterSession.h"

namespace orvex {
namespace {

using testing::MutterSession;
using testing::waitForLine;

TEST(AtspiWorkspaceTest, TheFrontApplicationFollowsTheWindowThatHasTheKeyboard) {
    if (const auto missing = MutterSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    MutterSession mutter;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", mutter.busAddress().c_str(), 1);
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    auto glib = std::make_shared<GlibLoopThread>();
    std::string why;
    auto workspace = AtspiWorkspace::connect(loop, glib, why);
    ASSERT_TRUE(workspace) << why;
    // The listener is registered on the GLib thread, in the order of its tasks.
    glib->sync([] {});
    std::vector<std::string> events;
    const auto record = [&events](const char* what) {
        return [&events, what](const RunningApplication& app) {
            events.push_back(std::string(what) + " " + std::to_string(app.pid));
        };
    };
    const Subscription subscriptions[] = {
        workspace->onApplicationLaunched.subscribe(record("launched")),
        workspace->onApplicationActivated.subscribe(record("activated")),
        workspace->onApplicationDeactivated.subscribe(record("deactivated")),
        workspace->onApplicationTerminated.subscribe(record("terminated"))};
    // A seat with a keyboard, without which Mutter focuses no window.
    const auto keyboard = gnome::MutterRemoteDesktopInput::connect(why);
    ASSERT_TRUE(keyboard) << why;
    const auto frontIs = [&](pid_t pid) {
        return testing::pollKwinUntil(loop, driver, [&] {
            const auto front = workspace->frontmostApplication();
            return front && front->pid == pid;
        });
    };

    auto first = mutter.startClient({ORVEX_TEST_WINDOW, "plain"});
    ASSERT_TRUE(waitForLine(*first, "active"));
    ASSERT_TRUE(frontIs(first->pid()));
    // Mutter gives a new window the keyboard: an app switch.
    auto second = mutter.startClient({ORVEX_TEST_WINDOW, "plain"});
    ASSERT_TRUE(waitForLine(*second, "active"));
    ASSERT_TRUE(frontIs(second->pid()));
    const std::string a = std::to_string(first->pid());
    const std::string b = std::to_string(second->pid());
    // The two windows tell their news each on its own connection: the first one's deactivation
    // and the second one's launch may come in either order, both before the activation.
    ASSERT_EQ(events.size(), 5u) << ::testing::PrintToString(events);
    EXPECT_EQ(std::vector(events.begin(), events.begin() + 2),
              (std::vector<std::string>{"launched " + a, "activated " + a}));
    EXPECT_THAT(std::vector(events.begin() + 2, events.begin() + 4),
                ::testing::UnorderedElementsAre("launched " + b, "deactivated " + a));
    EXPECT_EQ(events.back(), "activated " + b);
    EXPECT_EQ(workspace->runningApplications().size(), 2u);
    EXPECT_FALSE(workspace->activate(first->pid()));

    // The second one ends: the first takes the keyboard back, and the one gone is terminated.
    second.reset();
    ASSERT_TRUE(frontIs(first->pid()));
    EXPECT_THAT(events, ::testing::Contains("terminated " + b));
    EXPECT_EQ(events.back(), "activated " + a);
}

}  // namespace
}  // namespace orvex
