// The clipboard of a real headless KWin through data-control, both ways with a GTK window shown
// natively on Wayland: text the client puts there is pasted into the window, and text the window
// copies is read by the client.
#include <gtest/gtest.h>

#include "support/KwinSession.h"

namespace orvex {
namespace {

using testing::KwinSession;
using testing::PipedProcess;
using testing::waitForLine;

constexpr const char* kControlV = "9:262144";  // virtual key 9 (V) with Control
constexpr const char* kControlA = "0:262144";
constexpr const char* kControlC = "8:262144";

// Has the client take one step; what it printed before its "done".
std::string step(PipedProcess& client, const std::string& line) {
    client.writeToStdin(line + "\n");
    std::string printed;
    while (const auto next = client.readStdoutLine()) {
        if (*next == "done") {
            break;
        }
        printed += *next;
    }
    return printed;
}

TEST(KwinClipboardTest, TextTravelsBothWaysBetweenTheClipboardAndAWindow) {
    if (const auto missing = KwinSession::missingTool()) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    KwinSession kwin({ORVEX_KWIN_INPUT_TOOL});
    auto window = kwin.startClient({ORVEX_KDE_TEST_WINDOW});
    ASSERT_TRUE(waitForLine(*window, "active"));
    // The client keeps what it copied on offer while it runs.
    auto client = kwin.startClient({ORVEX_KWIN_INPUT_TOOL, "-"});
    step(*client, "copy:from the clipboard");
    EXPECT_EQ(step(*client, "paste"), "pasted from the clipboard");
    step(*client, std::string("down:") + kControlV);
    step(*client, std::string("up:") + kControlV);
    EXPECT_TRUE(waitForLine(*window, "text from the clipboard"));

    step(*client, "type: and the window");
    ASSERT_TRUE(waitForLine(*window, "text from the clipboard and the window"));
    for (const char* chord : {kControlA, kControlC}) {
        step(*client, std::string("down:") + chord);
        step(*client, std::string("up:") + chord);
    }
    // GTK takes the clipboard a moment after the keys; the client reads what is there then.
    std::string pasted;
    for (int attempt = 0; attempt < 20 && pasted != "pasted from the clipboard and the window";
         ++attempt) {
        pasted = step(*client, "paste");
        if (pasted != "pasted from the clipboard and the window") {
            step(*client, "wait:100");
        }
    }
    EXPECT_EQ(pasted, "pasted from the clipboard and the window");
}

}  // namespace
}  // namespace orvex
