// KWin's fake input on a real headless KWin: the KDE tests' input client, which types and clicks
// through it, reaches a GTK window shown natively on Wayland.
#include <gtest/gtest.h>

#include "support/KwinSession.h"

namespace orvex {
namespace {

using testing::KwinSession;
using testing::PipedProcess;

// Reads the window's reports until one is `line`; false when the window ends first.
bool reported(PipedProcess& window, const std::string& line) {
    while (const auto next = window.readStdoutLine(std::chrono::seconds(10))) {
        if (*next == line) {
            return true;
        }
    }
    return false;
}

TEST(KwinFakeInputTest, TypingAndClickingReachTheFocusedWindow) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    KwinSession kwin({ORVEX_KWIN_INPUT_TOOL});
    auto window = kwin.startClient({ORVEX_KDE_TEST_WINDOW, "--gdk-backend=wayland"});
    ASSERT_TRUE(reported(*window, "ready"));
    // Shift too: "Hi there!" needs it for two of its characters.
    ASSERT_EQ(kwin.runClient({ORVEX_KWIN_INPUT_TOOL, "type:Hi there!"}), 0);
    EXPECT_TRUE(reported(*window, "text Hi there!"));
    ASSERT_EQ(kwin.runClient({ORVEX_KWIN_INPUT_TOOL, "click:640:500"}), 0);
    EXPECT_TRUE(reported(*window, "clicked"));
}

TEST(KwinFakeInputTest, AProgramWithoutTheDesktopEntryIsToldWhatToInstall) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    KwinSession kwin;
    auto tool = kwin.startClient({ORVEX_KWIN_INPUT_TOOL, "type:x"});
    tool->closeStdin();
    const auto why = tool->readStderrLine(std::chrono::seconds(10));
    ASSERT_TRUE(why);
    EXPECT_EQ(*why,
              "KWin offers fake input only to programs whose desktop entry lists "
              "org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces");
    EXPECT_EQ(tool->wait(), 2);
}

}  // namespace
}  // namespace orvex
