/*
 * Captures windows and screen regions of a private openbox desktop and checks their sizes and
 * pixels. The fixture opens two connections to the same display: `windows` moves, minimizes and
 * describes the windows, and `capture` reads the pixels. The window manager answers requests in
 * its own time, so the tests poll with `eventually` until a window is in the state they need, and
 * only then capture it. A captured window includes its decorations, which is why positions inside
 * the client are shifted by the frame extents.
 */
#include <gtest/gtest.h>

#include "platform/ImageDecoding.h"
#include "platform/ImageEncoding.h"
#include "platform/linux/x11/X11ScreenCapture.h"
#include "platform/linux/x11/X11WindowProperties.h"
#include "platform/linux/x11/X11WindowServer.h"
#include "platform/x11/OpenboxDesktop.h"

namespace orvex::x11 {
namespace {

using testing::OpenboxDesktop;

class X11ScreenCaptureTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!OpenboxDesktop::isInstalled()) {
            GTEST_SKIP()
                << "Xvfb or openbox is not installed (scripts/install-deps.sh installs them)";
        }
        desktop = std::make_unique<OpenboxDesktop>();
        capture = X11ScreenCapture::connect(desktop->display().c_str());
        windows = X11WindowServer::connect(desktop->display().c_str(), nullptr);
        ASSERT_NE(capture, nullptr);
    }

    // Declared first and therefore destroyed last, after the fixture has let go of both
    // connections to it.
    std::unique_ptr<OpenboxDesktop> desktop;
    std::shared_ptr<X11ScreenCapture> capture;
    std::shared_ptr<X11WindowServer> windows;
};

TEST_F(X11ScreenCaptureTest, AWindowsCaptureDecodesToItsColours) {
    auto client = desktop->startClient({"--size", "200x120"});
    const WindowId id = static_cast<WindowId>(client.window);
    // Framed and moved where the test knows the window's own pixels start.
    Rect asked;
    ASSERT_TRUE(testing::eventually([&] {
        const auto info = windows->window(id);
        // The client asked for a height of 120, so a taller frame shows that the manager has added
        // its decorations.
        if (!info || info->frame.size.height <= 120) {
            return false;
        }
        // Only the position changes; keeping the frame's size leaves the client at 200x120, which
        // the sample points below rely on.
        asked = makeRect(300, 200, info->frame.size.width, info->frame.size.height);
        windows->setFrame(id, asked);
        return windows->window(id)->frame == asked;
    })) << "the window was never framed and moved";
    EXPECT_TRUE(capture->usesSharedMemory());
    const CapturedImage image = capture->captureWindow(id);
    ASSERT_EQ(image.width, static_cast<int>(asked.size.width));
    ASSERT_EQ(image.height, static_cast<int>(asked.size.height));
    // The window's own pixels start inside the decorations the manager drew around it.
    DisplayPtr display{openDisplay(desktop->display().c_str())};
    // The property lists left, right, top and bottom in that order, hence the indexes 0 and 2
    // below.
    const std::vector<long> extents = cardinalListProperty(display.get(), id, "_NET_FRAME_EXTENTS");
    ASSERT_EQ(extents.size(), 4u);
    const int left = static_cast<int>(extents[0]);
    const int top = static_cast<int>(extents[2]);
    // The centres of the four 100x60 quarters of the client, with colours as 0xRRGGBBAA: (50, 30)
    // lies in the red quarter at the top left.
    const struct {
        int x, y;
        uint32_t colour;
    } quadrants[] = {
        {50, 30, 0xFF0000FF}, {150, 30, 0x00FF00FF}, {50, 90, 0x0000FFFF}, {150, 90, 0xFFFFFFFF}};
    const CapturedImage png = testing::decodePNG(encodePNG(image));
    // JPEG is lossy, so its pixels are compared with a tolerance of 8, while the PNG must match
    // exactly.
    const CapturedImage jpeg = testing::decodeJPEG(encodeJPEG(image, 0.9));
    for (const auto& q : quadrants) {
        SCOPED_TRACE(q.colour);
        EXPECT_EQ(png.pixel(left + q.x, top + q.y), q.colour);
        EXPECT_TRUE(testing::closeColour(jpeg.pixel(left + q.x, top + q.y), q.colour, 8));
    }
    EXPECT_EQ(png, image);
    // The same pixels as the screen shows there.
    EXPECT_EQ(capture->captureRegion(asked), image);
}

TEST_F(X11ScreenCaptureTest, TheScreenAndRegionsReachingPastItAreCapturedWithBlackOutside) {
    const CapturedImage screen = capture->captureMainScreen();
    EXPECT_EQ(screen.width, 1280);
    EXPECT_EQ(screen.height, 800);

    // The region starts 10 pixels outside the screen on both axes, so its pixel (15, 15) is the
    // screen's (5, 5), and (0, 0) is opaque black.
    const CapturedImage corner = capture->captureRegion(makeRect(-10, -10, 20, 20));
    ASSERT_EQ(corner.width, 20);
    ASSERT_EQ(corner.height, 20);
    EXPECT_EQ(corner.pixel(0, 0), 0x000000FFu);
    EXPECT_EQ(corner.pixel(15, 15), screen.pixel(5, 5));

    const CapturedImage outside = capture->captureRegion(makeRect(5000, 5000, 4, 4));
    EXPECT_EQ(outside.pixel(3, 3), 0x000000FFu);
}

TEST_F(X11ScreenCaptureTest, AWindowThatIsGoneOrMinimizedIsNotFound) {
    auto client = desktop->startClient();
    const WindowId id = static_cast<WindowId>(client.window);
    ASSERT_TRUE(testing::eventually([&] { return windows->window(id).has_value(); }));
    windows->minimize(id);
    ASSERT_TRUE(testing::eventually([&] {
        const auto info = windows->window(id);
        return info && info->isMinimized;
    }));
    // A minimized window and an id without a window must fail alike. ADD_FAILURE does not leave
    // the test, so the second id is tried even if the first was captured.
    for (const uint32_t window : {id, uint32_t{0x7FFFFF}}) {
        try {
            capture->captureWindow(window);
            ADD_FAILURE() << "captured " << window;
        } catch (const ScreenCaptureError& error) {
            EXPECT_EQ(error.kind(), ScreenCaptureError::Kind::windowNotFound);
        }
    }
}

}  // namespace
}  // namespace orvex::x11
