/*
 * Connects to a private Xvfb display and checks that workspace, window server and screen capture
 * are all there, then stops that server and connects to the same display name again. The second
 * result has no workspace and gives a reason that names the display.
 */
#include <gtest/gtest.h>

#include "base/RunLoop.h"
#include "platform/linux/x11/X11Desktop.h"
#include "support/XvfbServer.h"

namespace orvex::x11 {
namespace {

using testing::XvfbServer;

TEST(X11DesktopTest, AReachableServerGivesApplicationsWindowsAndCaptureAndAGoneOneSaysWhy) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    RunLoop loop;
    auto server = std::make_unique<XvfbServer>();
    // A copy, because the name is needed again after the server object is gone.
    const std::string display = server->display();
    {
        const X11Desktop desktop = connectX11Desktop(loop, display.c_str());
        EXPECT_NE(desktop.workspace, nullptr);
        EXPECT_NE(desktop.windowServer, nullptr);
        ASSERT_NE(desktop.screenCapture, nullptr);
        EXPECT_EQ(desktop.captureMechanism, "XShm");
        EXPECT_EQ(desktop.unavailableReason, std::nullopt);
        // Without a window manager there are no applications, and the screen is still there.
        EXPECT_TRUE(desktop.workspace->runningApplications().empty());
        EXPECT_EQ(desktop.windowServer->screens().size(), 1u);
        EXPECT_EQ(desktop.screenCapture->captureMainScreen().width, 1280);
    }
    // The first desktop was destroyed at the end of the block above, before its server stops here.
    server.reset();
    const X11Desktop none = connectX11Desktop(loop, display.c_str());
    EXPECT_EQ(none.workspace, nullptr);
    EXPECT_EQ(none.unavailableReason, "the X server at " + display + " does not answer");
}

}  // namespace
}  // namespace orvex::x11
