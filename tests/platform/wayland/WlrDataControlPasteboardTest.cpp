// The clipboard through wlr-data-control on a real headless sway, read and written by wl-clipboard
// as other programs would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/linux/wayland/WlrDataControlPasteboard.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::pollUntil;
using testing::SwaySession;

TEST(WlrDataControlPasteboardTest, TextGoesBothWaysAndEveryChangeIsCounted) {
    if (const auto missing = SwaySession::missingTool({"wl-copy", "wl-paste"})) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway;
    std::string why;
    const auto pasteboard = wayland::WlrDataControlPasteboard::connect(
        (sway.runtimeFolder() / sway.waylandDisplay()).string(), why);
    ASSERT_TRUE(pasteboard) << why;
    // A session that has copied nothing yet holds no text.
    EXPECT_EQ(pasteboard->readString(), std::nullopt);
    EXPECT_TRUE(pasteboard->availableTypes().empty());

    // Another program pastes what this one copied; no window had to take the focus.
    const int64_t before = pasteboard->changeCount();
    const std::string text = "héllo ✓ wörld\nsecond line";
    pasteboard->writeString(text);
    EXPECT_GT(pasteboard->changeCount(), before);
    EXPECT_EQ(pasteboard->readString(), text);
    const auto pasted = sway.runtimeFolder() / "pasted.txt";
    ASSERT_EQ(sway.runClient({"sh", "-c", "wl-paste -n > " + pasted.string()}), 0);
    std::ifstream in(pasted);
    std::stringstream read;
    read << in.rdbuf();
    EXPECT_EQ(read.str(), text);

    // What another program copies is noticed and read.
    const int64_t afterOwn = pasteboard->changeCount();
    const auto copier = sway.startClient({"wl-copy", "--foreground", "from outside"});
    ASSERT_TRUE(pollUntil([&] { return pasteboard->changeCount() > afterOwn; }));
    EXPECT_EQ(pasteboard->readString(), "from outside");
    EXPECT_THAT(pasteboard->availableTypes(), ::testing::Contains("text/plain;charset=utf-8"));

    // The primary selection (what a middle click pastes) is not the clipboard: another program
    // setting it changes nothing here, and the connection goes on serving.
    const int64_t beforePrimary = pasteboard->changeCount();
    const auto selector = sway.startClient({"wl-copy", "--foreground", "--primary", "selected"});
    const auto primary = sway.runtimeFolder() / "primary.txt";
    ASSERT_TRUE(pollUntil([&] {
        sway.runClient({"sh", "-c", "wl-paste --primary -n > " + primary.string()});
        std::ifstream selected(primary);
        return std::string(std::istreambuf_iterator<char>(selected), {}) == "selected";
    }));
    pasteboard->writeString("after the selection");
    EXPECT_EQ(pasteboard->changeCount(), beforePrimary + 1);
    EXPECT_EQ(pasteboard->readString(), "after the selection");
}

}  // namespace
}  // namespace orvex
