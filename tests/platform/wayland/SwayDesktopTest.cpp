// sway's applications and windows on a real headless sway, with foot terminals as the
// applications a user runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "platform/linux/sway/SwayWindowServer.h"
#include "platform/linux/sway/SwayWorkspace.h"
#include "support/LoopWait.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::PipedProcess;
using testing::SwaySession;

// Gives each test a headless sway of its own and a workspace connected to it. The four application
// signals are written into one list as lines such as "launched 4711", so a test can compare both
// what happened and in which order.
class SwayDesktopTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = SwaySession::missingTool({"foot"})) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        // Without borders a window's frame is the one it was given.
        sway = std::make_unique<SwaySession>("default_border none\ndefault_floating_border none");
        workspace = sway::SwayWorkspace::connect(loop, sway->ipcSocket());
        ASSERT_TRUE(workspace);
        for (auto [channel, name] : {std::pair{&workspace->onApplicationLaunched, "launched"},
                                     {&workspace->onApplicationActivated, "activated"},
                                     {&workspace->onApplicationDeactivated, "deactivated"},
                                     {&workspace->onApplicationTerminated, "terminated"}}) {
            // The name is captured by value because the loop variable is gone by the time a signal
            // arrives; it points to a string literal, which stays valid.
            subscriptions.push_back(channel->subscribe([this, name](const RunningApplication& app) {
                changes.push_back(std::string(name) + " " + std::to_string(app.pid));
            }));
        }
    }

    // A terminal with its own app id and title, once its window shows.
    std::unique_ptr<PipedProcess> startTerminal(const std::string& appId) {
        // The title is derived from the app id, so "alpha" gives "alpha window", which the window
        // test compares. The terminal runs a sleep of 60 seconds and closes when that ends, which
        // bounds how long a test can count on it.
        auto terminal = sway->startClient(
            {"foot", "--app-id", appId, "--title", appId + " window", "sleep", "60"});
        const pid_t pid = terminal->pid();
        // Waiting here fixes the order of launches: a second terminal is not started before the
        // workspace has listed the first. A time-out is recorded as a failure, but the process is
        // still returned to the caller.
        EXPECT_TRUE(wait([&] { return running(pid); })) << appId << " never showed a window";
        return terminal;
    }

    bool running(pid_t pid) const {
        const auto applications = workspace->runningApplications();
        return std::any_of(applications.begin(), applications.end(),
                           [pid](const RunningApplication& each) { return each.pid == pid; });
    }

    // Waits by running the loop the workspace was connected with, so the workspace can take in
    // sway's events meanwhile.
    bool wait(const std::function<bool()>& done) { return testing::runLoopUntil(loop, done); }

    // Asks for the full list rather than just the windows on screen, since a minimized window must
    // still be found here. The first window of the process is returned, or nothing if it has none.
    std::optional<WindowInfo> windowOf(const sway::SwayWindowServer& windows, pid_t pid) {
        for (const WindowInfo& window : windows.windows(false)) {
            if (window.ownerPid == pid) {
                return window;
            }
        }
        return std::nullopt;
    }

    // The order of these members matters: the loop is built on the clock, and destruction runs
    // backwards, so the workspace is let go before the sway session, the loop and the clock.
    ManualClock clock;
    RunLoop loop{clock};
    std::unique_ptr<SwaySession> sway;
    std::shared_ptr<sway::SwayWorkspace> workspace;
    std::vector<Subscription> subscriptions;
    std::vector<std::string> changes;
};

TEST_F(SwayDesktopTest, TheFrontApplicationFollowsSwaysFocusAndItsRequests) {
    const auto alpha = startTerminal("alpha");
    const auto beta = startTerminal("beta");
    const std::string a = std::to_string(alpha->pid());
    const std::string b = std::to_string(beta->pid());
    // Five changes are due: two for alpha, then beta's launch, alpha losing the front and beta
    // taking it. A new window gets the focus in sway, so nothing has to be activated here.
    ASSERT_TRUE(wait([&] { return changes.size() >= 5; }));
    EXPECT_EQ(changes, (std::vector<std::string>{"launched " + a, "activated " + a, "launched " + b,
                                                 "deactivated " + a, "activated " + b}));
    // The terminal is known by its desktop entry, as application contexts name it.
    const auto front = workspace->frontmostApplication();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, beta->pid());
    EXPECT_EQ(front->bundleIdentifier, "foot");
    EXPECT_THAT(front->windowClasses, ::testing::Contains("beta"));

    changes.clear();
    ASSERT_TRUE(workspace->activate(alpha->pid()));
    // One switch makes two changes, and the application that loses the front is reported before
    // the one that gains it.
    ASSERT_TRUE(wait([&] { return changes.size() >= 2; }));
    EXPECT_EQ(changes, (std::vector<std::string>{"deactivated " + b, "activated " + a}));

    // Hidden in the scratchpad, the application is still running, no longer in front.
    ASSERT_TRUE(workspace->hide(alpha->pid()));
    ASSERT_TRUE(wait([&] { return workspace->frontmostApplication()->pid == beta->pid(); }));
    const auto applications = workspace->runningApplications();
    ASSERT_EQ(applications.size(), 2u);
    // Alpha was launched first and keeps the first place in the list while hidden.
    EXPECT_TRUE(applications[0].isHidden);

    // Closed as a user closes it: the window goes, and with it the application.
    changes.clear();
    ASSERT_TRUE(workspace->terminate(beta->pid(), false));
    ASSERT_TRUE(wait([&] { return !running(beta->pid()); }));
    EXPECT_THAT(changes, ::testing::Contains("terminated " + b));
    // A process that is gone cannot be activated, and the call says so by its result instead of
    // throwing.
    EXPECT_FALSE(workspace->activate(beta->pid()));
}

TEST_F(SwayDesktopTest, WindowsAreListedMovedRaisedAndPutAway) {
    // The window server is handed the workspace's name lookup, so the owner name of a window is
    // expected to match what the workspace gives for the same pid.
    sway::SwayWindowServer windows(sway->ipcSocket(),
                                   [this](int32_t pid) { return workspace->applicationName(pid); });
    const auto alpha = startTerminal("alpha");
    const auto beta = startTerminal("beta");
    const auto first = windowOf(windows, alpha->pid());
    ASSERT_TRUE(first);
    EXPECT_EQ(first->title, "alpha window");
    EXPECT_EQ(first->ownerName, workspace->applicationName(alpha->pid()).value_or("?"));
    // The front window comes first.
    EXPECT_EQ(windows.windows(true).front().ownerPid, beta->pid());

    const Rect frame{{100, 120}, {400, 300}};
    // The frame is read back at once, without running the loop, so the call must have taken effect
    // in sway by the time it returns. The same holds for raising and minimizing below.
    windows.setFrame(first->id, frame);
    EXPECT_EQ(windows.window(first->id)->frame, frame);
    windows.raise(first->id);
    EXPECT_EQ(windows.windows(true).front().id, first->id);

    // A minimized window stays known: it is found by its id and in the full list, marked as off
    // screen, and is missing only from the list of windows on screen.
    windows.minimize(first->id);
    EXPECT_TRUE(windows.window(first->id)->isMinimized);
    EXPECT_FALSE(windowOf(windows, alpha->pid())->isOnScreen);
    for (const WindowInfo& shown : windows.windows(true)) {
        EXPECT_NE(shown.id, first->id);
    }
    // An id that belongs to no window must raise an error, not be passed over.
    EXPECT_THROW(windows.raise(999999), WindowServerError);

    const auto screens = windows.screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_EQ(screens[0].frame, (Rect{{0, 0}, {1280, 800}}));
    EXPECT_TRUE(screens[0].isMain);
}

}  // namespace
}  // namespace orvex
