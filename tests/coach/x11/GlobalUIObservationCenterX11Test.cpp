#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/LoopDriver.h"
#include "coach/observation/GlobalUIObservationCenter.h"
#include "platform/AccessibilityTree.h"
#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/x11/X11InputSynthesizer.h"
#include "platform/linux/x11/X11SentKeys.h"
#include "support/DesktopSession.h"

namespace orvex {
namespace {

using testing::DesktopSession;

// The centre's timer runs on the manual clock; the application and the accessibility bus are
// other processes, so each poll may be retried briefly in real time, within a bound that only
// stops a broken session from hanging the test.
TEST(GlobalUIObservationCenterX11Test, ObservesTheButtonThePointerIsMovedOver) {
    if (const auto missing = DesktopSession::missingTool(true)) {
        GTEST_SKIP() << *missing;
    }
    DesktopSession session(true);
    auto app = session.startTestApp();
    auto loopThread = std::make_shared<GlibLoopThread>();
    auto accessibility = std::make_shared<AtspiAccessibility>(loopThread);
    ASSERT_TRUE(accessibility->isTrusted());

    std::optional<Rect> buttonFrame;
    for (int attempt = 0; attempt < 500 && !buttonFrame; ++attempt) {
        if (const auto root = accessibility->applicationElement(app->pid())) {
            for (const AccessibilityTreeNode& node :
                 accessibilityTree(*accessibility, *root, 30, 200)) {
                if (node.element.role == "AXButton" && node.element.title == "First") {
                    buttonFrame = node.element.frame;
                }
            }
        }
        if (!buttonFrame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    ASSERT_TRUE(buttonFrame);
    const int x = static_cast<int>(buttonFrame->origin.x + buttonFrame->size.width / 2);
    const int y = static_cast<int>(buttonFrame->origin.y + buttonFrame->size.height / 2);
    session.run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y));

    Platform platform;
    platform.accessibility = accessibility;
    platform.inputSynthesizer = x11::X11InputSynthesizer::connect(
        session.display().c_str(), std::make_shared<x11::X11SentKeys>());
    ASSERT_TRUE(platform.inputSynthesizer);

    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    auto center = GlobalUIObservationCenter::create(loop, platform, loop);
    center->start();
    driver.runUntilIdle();
    for (int poll = 0;
         poll < 250 && !(center->observation() && center->observation()->title == "First");
         ++poll) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        driver.advance(GlobalUIObservationCenter::kDefaultPollingInterval);
    }
    ASSERT_TRUE(center->observation());
    const GlobalUIObservation& observation = *center->observation();
    EXPECT_EQ(observation.source, GlobalUIObservation::Source::pointer);
    EXPECT_EQ(observation.role, "AXButton");
    EXPECT_EQ(observation.title, "First");
    EXPECT_EQ(observation.pointerLocation, (Point{double(x), double(y)}));
    EXPECT_EQ(observation.windowTitle, "Orvex Test App");
    EXPECT_FALSE(observation.appName.empty());
    ASSERT_FALSE(observation.path.empty());
    EXPECT_EQ(observation.path.back(), "Button First");
    EXPECT_EQ(observation.shortSummary(), "Pointer is over First in " + observation.appName + ".");
    center->stop();
}

}  // namespace
}  // namespace orvex
