// Typing and clicking through Mutter's remote desktop service, on a real headless Mutter, into a
// GTK 3 window shown natively on Wayland.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/linux/gnome/MutterRemoteDesktopInput.h"
#include "support/KwinSession.h"
#include "support/MutterSession.h"

namespace orvex {
namespace {

using testing::MutterSession;
using testing::waitForLine;

class MutterRemoteDesktopInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = MutterSession::missingTool()) {
            GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
        }
        mutter = std::make_unique<MutterSession>();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", mutter->busAddress().c_str(), 1);
        window = mutter->startClient({ORVEX_TEST_WINDOW});
        ASSERT_TRUE(waitForLine(*window, "ready"));
        // The session's virtual keyboard is the seat's first: Mutter gives the window the
        // keyboard once it is there.
        std::string why;
        input = gnome::MutterRemoteDesktopInput::connect(why);
        ASSERT_TRUE(input) << why;
        ASSERT_TRUE(waitForLine(*window, "active"));
    }

    std::unique_ptr<MutterSession> mutter;
    std::unique_ptr<testing::PipedProcess> window;
    std::shared_ptr<gnome::MutterRemoteDesktopInput> input;
};

TEST_F(MutterRemoteDesktopInputTest, TextKeysAndAClickReachTheFocusedWindow) {
    // Shifted letters, a character the layout types with Shift and a space, each from its symbol.
    input->typeText("Hi there!");
    EXPECT_TRUE(waitForLine(*window, "text Hi there!"));
    // A stroke by key position: Shift+A.
    input->pressKey(KeyCodes::a, KeyFlags::shift);
    EXPECT_TRUE(waitForLine(*window, "text Hi there!A"));
    // The window is maximised: below its text field lies its one big button.
    input->postMouseEvent({MouseEventType::buttonDown, {640, 400}, MouseButton::left});
    input->postMouseEvent({MouseEventType::buttonUp, {640, 400}, MouseButton::left});
    EXPECT_TRUE(waitForLine(*window, "clicked"));
    EXPECT_EQ(input->pointerLocation(), (Point{640, 400}));
}

TEST(MutterRemoteDesktopInputRefusalTest, WithoutMutterOnTheBusConnectSaysSo) {
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    std::string why;
    EXPECT_FALSE(gnome::MutterRemoteDesktopInput::connect(why));
    EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace orvex
