/*
 * Drives real client windows on a private openbox desktop through X11WindowServer and checks what
 * it reports about them. Requests such as moving, raising or closing are carried out by the window
 * manager some time after the call returns, so results are polled with `eventually`. Tests that
 * use a client first pass it to `managed`, which waits for the framed window and supplies the id
 * for later calls. Stacking is compared as a list of ids, front window first.
 */
#include <gtest/gtest.h>

#include "platform/linux/x11/X11WindowServer.h"
#include "platform/x11/OpenboxDesktop.h"

namespace orvex::x11 {
namespace {

using testing::eventually;
using testing::OpenboxDesktop;

class X11WindowServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OpenboxDesktop::isInstalled()) {
            GTEST_SKIP()
                << "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
        }
        desktop = std::make_unique<OpenboxDesktop>();
        // Names every process after its pid, so the expected owner name can be computed: pid 4242
        // becomes "app 4242".
        windows = X11WindowServer::connect(desktop->display().c_str(), [](int32_t pid) {
            return std::optional<std::string>("app " + std::to_string(pid));
        });
        ASSERT_NE(windows, nullptr);
    }

    // The client's window once the manager has framed it.
    WindowInfo managed(const OpenboxDesktop::Client& client) {
        // Declared outside the lambda so that the result of the last poll is still there after the
        // wait.
        std::optional<WindowInfo> info;
        EXPECT_TRUE(eventually([&] {
            info = windows->window(static_cast<WindowId>(client.window));
            return info && info->isOnScreen && info->frame.size.height > 120;
        }));
        // A failed EXPECT_TRUE does not stop the helper, so a window that never appeared gives a
        // default WindowInfo instead of reading an empty optional.
        return info.value_or(WindowInfo{});
    }
    std::vector<WindowId> frontToBack() const {
        std::vector<WindowId> ids;
        // With true, minimized windows are left out; the stacking test relies on this and uses
        // false to count them as well.
        for (const WindowInfo& info : windows->windows(true)) {
            ids.push_back(info.id);
        }
        return ids;
    }

    std::unique_ptr<OpenboxDesktop> desktop;
    std::shared_ptr<X11WindowServer> windows;
};

TEST_F(X11WindowServerTest, WindowsMoveAndResizeToTheFramesAskedDecorationsIncluded) {
    auto client = desktop->startClient({"--title", "Frames"});
    const WindowInfo info = managed(client);
    EXPECT_EQ(info.title, "Frames");
    EXPECT_EQ(info.ownerPid, client.process->pid());
    EXPECT_EQ(info.ownerName, "app " + std::to_string(client.process->pid()));
    // The frame holds the 200x120 window and the decorations around it.
    EXPECT_GE(info.frame.size.width, 200);
    EXPECT_GT(info.frame.size.height, 120);

    // Both the position and the size differ between the two frames, so the second request cannot
    // pass on what the first one left.
    for (const Rect& asked : {makeRect(100, 150, 400, 300), makeRect(20, 40, 640, 480)}) {
        SCOPED_TRACE(describe(asked));
        windows->setFrame(info.id, asked);
        EXPECT_TRUE(eventually([&] { return windows->window(info.id)->frame == asked; }))
            << describe(windows->window(info.id)->frame);
    }
}

TEST_F(X11WindowServerTest, StackingRaisingAndMinimizingFollowTheWindowManager) {
    auto back = desktop->startClient();
    auto front = desktop->startClient();
    const WindowId a = managed(back).id;
    const WindowId b = managed(front).id;
    // Fixes the starting order. Without it, `raise(a)` could appear to work merely because `a` was
    // still in front.
    ASSERT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{b, a}; }));

    windows->raise(a);
    EXPECT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{a, b}; }));

    windows->minimize(a);
    EXPECT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{b}; }));
    EXPECT_TRUE(windows->window(a)->isMinimized);
    // The minimized window has left the on-screen list but still exists, so both are counted here.
    EXPECT_EQ(windows->windows(false).size(), 2u);
}

TEST_F(X11WindowServerTest, AFocusedWindowComesInFrontAndAClosedOneIsGoneWithItsApplication) {
    auto back = desktop->startClient();
    auto front = desktop->startClient();
    const WindowId a = managed(back).id;
    const WindowId b = managed(front).id;
    ASSERT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{b, a}; }));

    // Focusing must also raise: `a` starts behind `b` and has to end up in front without a call to
    // `raise`.
    windows->focus(a);
    EXPECT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{a, b}; }));
    windows->close(a);
    // The client leaves when asked to close, as an application without unsaved work does.
    EXPECT_EQ(back.process->wait(), 0);
    EXPECT_TRUE(eventually([&] { return frontToBack() == std::vector<WindowId>{b}; }));
}

TEST_F(X11WindowServerTest, UnknownWindowsAreNotFoundAndTheScreenIsTheDisplay) {
    const WindowId unknown = 0x7FFFFF;
    EXPECT_EQ(windows->window(unknown), std::nullopt);
    // Wrapping the requests as functions lets one loop demand the same error kind from each of
    // them. The unknown id is captured by reference and outlives the array.
    const std::function<void()> requests[] = {
        [&] { windows->setFrame(unknown, makeRect(0, 0, 10, 10)); },
        [&] { windows->raise(unknown); },
        [&] { windows->minimize(unknown); },
        [&] { windows->focus(unknown); },
        [&] { windows->close(unknown); },
    };
    for (const auto& request : requests) {
        try {
            request();
            ADD_FAILURE() << "an unknown window was accepted";
        } catch (const WindowServerError& error) {
            EXPECT_EQ(error.kind(), WindowServerError::Kind::windowNotFound);
        }
    }
    const std::vector<ScreenInfo> screens = windows->screens();
    ASSERT_EQ(screens.size(), 1u);
    EXPECT_TRUE(screens[0].isMain);
    EXPECT_EQ(screens[0].frame, makeRect(0, 0, 1280, 800));
    // openbox without panels leaves the whole screen to windows.
    EXPECT_EQ(screens[0].visibleFrame, screens[0].frame);
}

}  // namespace
}  // namespace orvex::x11
