// KWin's fake input on a real headless KWin: the KDE tests' input client, which types and clicks
// through it, reaches a GTK window shown natively on Wayland.
#include <gtest/gtest.h>

#include "support/KwinSession.h"

namespace orvex {
namespace {

using testing::KwinSession;
using testing::PipedProcess;
using testing::waitForLine;

// Has the input client take one step, and waits until it has.
void step(PipedProcess& input, const std::string& line) {
    input.writeToStdin(line + "\n");
    ASSERT_EQ(input.readStdoutLine(), "done") << line;
}

TEST(KwinFakeInputTest, TypingAndClickingReachTheFocusedWindow) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    KwinSession kwin({ORVEX_KWIN_INPUT_TOOL});
    auto window = kwin.startClient({ORVEX_KDE_TEST_WINDOW});
    // Keys go to the window once KWin has given it the keyboard.
    ASSERT_TRUE(waitForLine(*window, "active"));
    // One client, kept like orvexd keeps its device.
    auto input = kwin.startClient({ORVEX_KWIN_INPUT_TOOL, "-"});
    // Shift too: "Hi there!" needs it for two of its characters.
    step(*input, "type:Hi there!");
    EXPECT_TRUE(waitForLine(*window, "text Hi there!"));
    // The client's device brings the seat its pointer, which GTK takes up in its own time; until
    // then motion passes it by. A user's pointer rests on the button before it clicks.
    bool hovered = false;
    for (int y = 500; y < 520 && !hovered; ++y) {
        step(*input, "move:640:" + std::to_string(y));
        hovered = waitForLine(*window, "hovered", std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(hovered);
    step(*input, "click:640:520");
    EXPECT_TRUE(waitForLine(*window, "clicked"));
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
