// KWin's screenshot service on a real headless KWin: a program whose desktop entry names it
// captures what is on screen; any other is told what to allow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/KwinSession.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using testing::KwinSession;
using testing::PipedProcess;

std::string lineContaining(PipedProcess& process, const std::string& text) {
    while (const auto line = process.readStdoutLine(std::chrono::seconds(10))) {
        if (line->find(text) != std::string::npos) {
            return *line;
        }
    }
    return {};
}

TEST(KwinScreenShotTest, AProgramWithTheDesktopEntryCapturesTheScreenAndOthersAreToldWhy) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    KwinSession kwin({ORVEX_KWIN_INPUT_TOOL});
    // KWin's empty desktop is black; the maximised window is not.
    auto window = kwin.startClient({ORVEX_KDE_TEST_WINDOW});
    ASSERT_FALSE(lineContaining(*window, "active").empty());
    auto tool = kwin.startClient({ORVEX_KWIN_INPUT_TOOL, "capture:640:500"});
    tool->closeStdin();
    const std::string captured = lineContaining(*tool, "captured");
    EXPECT_THAT(captured, ::testing::StartsWith("captured 1280 800 "));
    EXPECT_NE(captured, "captured 1280 800 000000FF");

    KwinSession withoutEntry;
    auto refused = withoutEntry.startClient({ORVEX_KWIN_INPUT_TOOL, "capture:0:0"});
    refused->closeStdin();
    EXPECT_THAT(lineContaining(*refused, "refused"),
                HasSubstr("desktop entry lists org.kde.KWin.ScreenShot2 in "
                          "X-KDE-DBUS-Restricted-Interfaces"));
}

}  // namespace
}  // namespace orvex
