// Windows and applications of a real headless KWin, as its script reports them, and the actions
// its one-off scripts perform, on GTK windows shown natively on Wayland.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>

#include "base/LoopDriver.h"
#include "platform/kde/KwinPolling.h"
#include "platform/linux/kde/KwinWindows.h"
#include "support/KwinSession.h"

namespace orvex {
namespace {

using testing::KwinSession;
using testing::PipedProcess;

// Gives a test its own headless KWin, a connection to it and a log of application events. KWin's
// reports come in while pollUntil runs the loop, so a test acts, polls for the effect, and only
// then compares `changes`.
class KwinWindowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = KwinSession::missingTool()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        kwin = std::make_unique<KwinSession>();
        // connect is handed no address, so the session's bus and runtime directory go into this
        // process's environment, and must be there before the call.
        const auto environment = kwin->environment();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kwin->busAddress().c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", environment.at("XDG_RUNTIME_DIR").c_str(), 1);
        std::string why;
        windows = kde::KwinWindows::connect(loop, why);
        ASSERT_TRUE(windows) << why;
        subscriptions.push_back(windows->onApplicationLaunched.subscribe(
            [this](const RunningApplication& app) { changes.push_back("launched " + name(app)); }));
        subscriptions.push_back(
            windows->onApplicationActivated.subscribe([this](const RunningApplication& app) {
                changes.push_back("activated " + name(app));
            }));
        subscriptions.push_back(
            windows->onApplicationDeactivated.subscribe([this](const RunningApplication& app) {
                changes.push_back("deactivated " + name(app));
            }));
        subscriptions.push_back(
            windows->onApplicationTerminated.subscribe([this](const RunningApplication& app) {
                changes.push_back("terminated " + name(app));
            }));
    }

    // "first" or "second": which of the test's windows the application is.
    std::string name(const RunningApplication& app) const {
        return app.pid == firstPid ? "first" : app.pid == secondPid ? "second" : "other";
    }

    // Returns once KWin lists a window owned by the new process. A timeout is recorded with
    // EXPECT, so the process still goes back to the caller.
    std::unique_ptr<PipedProcess> openWindow(int32_t& pid) {
        auto window = kwin->startClient({ORVEX_KDE_TEST_WINDOW, "plain"});
        // Set before polling, because the handlers run inside the poll and name() compares with
        // firstPid and secondPid, one of which the caller passes here. Set later, the launch would
        // be logged as "other".
        pid = window->pid();
        const bool shown = pollUntil([&] {
            for (const WindowInfo& info : windows->windows(false)) {
                if (info.ownerPid == pid) {
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(shown);
        return window;
    }

    // The first listed window of the process. With none, the test is marked failed but goes on
    // with a default WindowInfo.
    WindowInfo windowOf(int32_t pid) {
        for (const WindowInfo& info : windows->windows(false)) {
            if (info.ownerPid == pid) {
                return info;
            }
        }
        ADD_FAILURE() << "no window of " << pid;
        return {};
    }

    // Empty while no application is in front, so comparing it with a pid is simply false and can
    // stand in a polling condition.
    std::optional<int32_t> frontPid() {
        const auto front = windows->frontmostApplication();
        return front ? std::optional<int32_t>(front->pid) : std::nullopt;
    }

    bool pollUntil(const std::function<bool()>& done) {
        return testing::pollKwinUntil(loop, driver, done);
    }

    // Members are destroyed in reverse order: the subscriptions go before the log their handlers
    // write to, the fixture's hold on `windows` before the session, and the loop after both.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::unique_ptr<KwinSession> kwin;
    std::shared_ptr<kde::KwinWindows> windows;
    std::vector<std::string> changes;
    std::vector<Subscription> subscriptions;
    int32_t firstPid = -1;
    int32_t secondPid = -1;
};

TEST_F(KwinWindowsTest, WindowsAndTheFrontApplicationFollowKWinAndAnAppSwitch) {
    auto first = openWindow(firstPid);
    const WindowInfo info = windowOf(firstPid);
    EXPECT_EQ(info.title, "Orvex KDE test window plain");
    EXPECT_EQ(info.ownerName, "orvex_kde_test_window");
    ASSERT_TRUE(pollUntil([&] { return frontPid() == firstPid; }));
    auto second = openWindow(secondPid);
    ASSERT_TRUE(pollUntil([&] { return frontPid() == secondPid; }));
    // Front to back: the window last active first.
    EXPECT_EQ(windows->windows(false).front().ownerPid, secondPid);

    // Drops the launches and activations logged while the windows opened, so that the exact
    // comparison below sees only the switch.
    changes.clear();
    ASSERT_TRUE(windows->activate(firstPid));
    // The script's report of the switch may come after the front application reads first.
    ASSERT_TRUE(pollUntil([&] { return frontPid() == firstPid && changes.size() >= 2; }));
    EXPECT_THAT(changes, ::testing::ElementsAre("deactivated second", "activated first"));

    // The second window is already in the background, so closing it must log a termination and no
    // change of the front application.
    changes.clear();
    windows->close(windowOf(secondPid).id);
    ASSERT_TRUE(pollUntil([&] { return !changes.empty(); }));
    EXPECT_THAT(changes, ::testing::ElementsAre("terminated second"));
}

TEST_F(KwinWindowsTest, AWindowMovesResizesAndMinimises) {
    auto first = openWindow(firstPid);
    const WindowId id = windowOf(firstPid).id;
    // The new frame shows only once KWin has reported it back, hence the poll rather than a direct
    // comparison.
    windows->setFrame(id, makeRect(100, 120, 400, 300));
    ASSERT_TRUE(pollUntil([&] {
        return windows->window(id)->frame == makeRect(100, 120, 400, 300);
    })) << describe(windows->window(id)->frame);
    windows->minimize(id);
    ASSERT_TRUE(pollUntil([&] { return windows->window(id)->isMinimized; }));
    // The minimised window is still found by its id, yet windows(true) leaves it out.
    EXPECT_TRUE(windows->windows(true).empty());
    EXPECT_THROW(windows->setFrame(id + 100, makeRect(0, 0, 10, 10)), WindowServerError);
    EXPECT_EQ(windows->screens().at(0).frame, makeRect(0, 0, 1280, 800));
}

}  // namespace
}  // namespace orvex
