// Screen pixels through wlr-screencopy on a real headless sway, with a foot terminal painted in a
// colour of the test's choosing.
#include <gtest/gtest.h>

#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/sway/WlrScreenCapture.h"
#include "support/SwaySession.h"

namespace orvex {
namespace {

using testing::pollUntil;
using testing::SwaySession;

constexpr uint32_t kPaint = 0x336699ff;
constexpr uint32_t kBlack = 0x000000ff;

TEST(WlrScreenCaptureTest, TheScreenARegionAndAWindowShowTheirColours) {
    if (const auto missing = SwaySession::missingTool({"foot"})) {
        GTEST_SKIP() << *missing << " is not installed (scripts/install-deps.sh installs it)";
    }
    SwaySession sway("default_border none");
    const auto painter = sway.startClient(
        {"foot", "--app-id", "painter", "-o", "colors.background=336699", "sleep", "60"});
    std::optional<sway::SwayView> window;
    ASSERT_TRUE(pollUntil([&] {
        for (const sway::SwayView& view :
             sway::parseSwayViews(sway.swaymsg({"-t", "get_tree", "-r"}))) {
            if (view.pid == painter->pid()) {
                window = view;
            }
        }
        return window.has_value();
    }));
    std::string why;
    const auto connected = sway::WlrScreenCapture::connect(
        (sway.runtimeFolder() / sway.waylandDisplay()).string(), sway.ipcSocket(), why);
    ASSERT_TRUE(connected) << why;
    sway::WlrScreenCapture& capture = *connected;
    const Point middle{window->frame.minX() + window->frame.size.width / 2,
                       window->frame.minY() + window->frame.size.height / 2};
    // The terminal paints its first frame a moment after its window shows.
    CapturedImage screen;
    ASSERT_TRUE(pollUntil([&] {
        screen = capture.captureMainScreen();
        return screen.pixel(static_cast<int>(middle.x), static_cast<int>(middle.y)) == kPaint;
    }));
    EXPECT_EQ(screen.width, 1280);
    EXPECT_EQ(screen.height, 800);

    // A region half off the screen's lower right corner: the rest is black.
    const CapturedImage corner = capture.captureRegion({{1180, 700}, {200, 200}});
    ASSERT_EQ(corner.width, 200);
    ASSERT_EQ(corner.height, 200);
    EXPECT_EQ(corner.pixel(50, 50), screen.pixel(1230, 750));
    EXPECT_EQ(corner.pixel(150, 150), kBlack);
    EXPECT_EQ(corner.pixel(150, 50), kBlack);

    const CapturedImage own = capture.captureWindow(static_cast<uint32_t>(window->id));
    EXPECT_EQ(own.width, static_cast<int>(window->frame.size.width));
    EXPECT_EQ(own.pixel(own.width / 2, own.height / 2), kPaint);
    EXPECT_THROW(capture.captureWindow(999999), ScreenCaptureError);
}

}  // namespace
}  // namespace orvex
