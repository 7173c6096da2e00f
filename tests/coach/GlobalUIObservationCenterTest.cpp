#include <gtest/gtest.h>

#include <algorithm>

#include "base/LoopDriver.h"
#include "coach/observation/GlobalUIObservationCenter.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex {
namespace {

using fake::FakeDesktop;
using std::chrono::milliseconds;

// A desktop with Files in front: a window holding a toolbar with a Save button and a search
// field that has the keyboard focus.
class GlobalUIObservationCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        filesPid = desktop->launchApplication(
            {"Files", "org.gnome.Nautilus.desktop", "/usr/bin/nautilus"});
        const WindowId window =
            desktop->addWindow({filesPid, "Report", makeRect(100, 100, 600, 400)});
        const ElementId windowElement = *desktop->windowElement(window);
        fake::FakeElement toolbar;
        toolbar.role = "AXToolbar";
        toolbar.frame = makeRect(100, 100, 600, 40);
        const ElementId toolbarElement = desktop->addElement(windowElement, toolbar);
        fake::FakeElement save;
        save.role = "AXButton";
        save.title = "Save";
        save.help = "Saves the report";
        save.frame = makeRect(110, 105, 60, 30);
        desktop->addElement(toolbarElement, save);
        fake::FakeElement search;
        search.role = "AXTextField";
        search.description = "Search";
        search.frame = makeRect(300, 300, 1, 20);
        searchElement = desktop->addElement(windowElement, search);
        desktop->setFocusedElement(searchElement);
    }

    std::shared_ptr<GlobalUIObservationCenter> makeCenter() {
        // The loop is the capture executor, so every capture runs under the driver.
        return GlobalUIObservationCenter::create(loop, desktop->platform(), loop);
    }

    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<FakeDesktop> desktop = FakeDesktop::create(loop);
    int32_t filesPid = 0;
    ElementId searchElement{};
};

TEST_F(GlobalUIObservationCenterTest, PublishesTheElementUnderThePointer) {
    desktop->movePointer({130, 120});
    auto center = makeCenter();
    center->start();
    driver.runUntilIdle();
    ASSERT_TRUE(center->isMonitoring());
    EXPECT_TRUE(center->accessibilityGranted());
    const auto& observation = center->observation();
    ASSERT_TRUE(observation);
    EXPECT_EQ(observation->source, GlobalUIObservation::Source::pointer);
    EXPECT_EQ(observation->appName, "Files");
    EXPECT_EQ(observation->bundleIdentifier, "org.gnome.Nautilus.desktop");
    EXPECT_EQ(observation->role, "AXButton");
    EXPECT_EQ(observation->title, "Save");
    EXPECT_EQ(observation->help, "Saves the report");
    EXPECT_EQ(observation->windowTitle, "Report");
    EXPECT_EQ(observation->frame, makeRect(110, 105, 60, 30));
    EXPECT_EQ(observation->pointerLocation, (Point{130, 120}));
    EXPECT_EQ(observation->timestamp, clock.wallNow());
    EXPECT_EQ(observation->path,
              (std::vector<std::string>{"Files", "Window Report", "Toolbar", "Button Save"}));
}

TEST_F(GlobalUIObservationCenterTest, FallsBackToTheFocusedElementAndPollsOnTheInterval) {
    desktop->movePointer({1000, 800});
    auto center = makeCenter();
    int changes = 0;
    auto subscription = center->observeChanges([&changes] { ++changes; });
    center->start();
    driver.runUntilIdle();
    ASSERT_TRUE(center->observation());
    EXPECT_EQ(center->observation()->source, GlobalUIObservation::Source::focusedElement);
    EXPECT_EQ(center->observation()->displayTitle(), "Search");
    // A one-point-wide frame is no real size.
    EXPECT_EQ(center->observation()->frame, std::nullopt);

    desktop->movePointer({130, 120});
    driver.advance(milliseconds(649));
    EXPECT_EQ(center->observation()->source, GlobalUIObservation::Source::focusedElement);
    driver.advance(milliseconds(1));
    EXPECT_EQ(center->observation()->title, "Save");

    // Each poll publishes again even when nothing changed.
    const int before = changes;
    driver.advance(milliseconds(650 * 3));
    EXPECT_EQ(changes, before + 3);

    center->stop();
    EXPECT_FALSE(center->isMonitoring());
    desktop->movePointer({1000, 800});
    driver.advance(milliseconds(5000));
    EXPECT_EQ(center->observation()->title, "Save");
}

TEST_F(GlobalUIObservationCenterTest, AnUnknownPointerPositionMeansTheFocusedElement) {
    // A control at the screen's origin must not pass for the one under a pointer nobody read.
    const WindowId window = desktop->addWindow({filesPid, "Top bar", makeRect(0, 0, 200, 30)});
    fake::FakeElement activities;
    activities.role = "AXButton";
    activities.title = "Activities";
    activities.frame = makeRect(0, 0, 100, 30);
    desktop->addElement(*desktop->windowElement(window), activities);

    Platform platform = desktop->platform();
    platform.inputSynthesizer = nullptr;
    auto center = GlobalUIObservationCenter::create(loop, platform, loop);
    center->start();
    driver.runUntilIdle();
    ASSERT_TRUE(center->observation());
    EXPECT_EQ(center->observation()->source, GlobalUIObservation::Source::focusedElement);
    EXPECT_EQ(center->observation()->displayTitle(), "Search");
}

// Holds captures until the test runs them, as a slow accessibility bus would.
class HeldCaptures : public Executor {
  public:
    void post(Task task) override { tasks.push_back(std::move(task)); }
    bool isCurrent() const override { return false; }
    void runFirst() {
        Task task = std::move(tasks.front());
        tasks.erase(tasks.begin());
        task();
    }
    std::vector<Task> tasks;
};

TEST_F(GlobalUIObservationCenterTest, ACaptureEndingAfterStopIsDroppedAndARefreshIsNotLost) {
    desktop->movePointer({130, 120});
    HeldCaptures captures;
    auto center = GlobalUIObservationCenter::create(loop, desktop->platform(), captures);
    int changes = 0;
    auto subscription = center->observeChanges([&changes] { ++changes; });
    center->start();
    const int afterStart = changes;
    center->stop();
    ASSERT_EQ(captures.tasks.size(), 1u);
    captures.runFirst();
    driver.runUntilIdle();
    EXPECT_EQ(center->observation(), std::nullopt);
    EXPECT_EQ(changes, afterStart + 1);  // only stop() itself

    // A refresh asked for while a capture runs happens once that capture ends.
    center->refresh();
    center->refresh();
    ASSERT_EQ(captures.tasks.size(), 1u);
    captures.runFirst();
    driver.runUntilIdle();
    ASSERT_TRUE(center->observation());
    EXPECT_EQ(center->observation()->title, "Save");
    EXPECT_EQ(captures.tasks.size(), 1u);
}

TEST_F(GlobalUIObservationCenterTest, WithoutAccessibilityThereIsNoObservation) {
    desktop->movePointer({130, 120});
    auto center = makeCenter();
    center->start();
    driver.runUntilIdle();
    ASSERT_TRUE(center->observation());

    desktop->setPermission(fake::Permission::accessibility, false);
    desktop->setPermission(fake::Permission::screenRecording, false);
    driver.advance(milliseconds(650));
    EXPECT_FALSE(center->accessibilityGranted());
    EXPECT_FALSE(center->screenRecordingGranted());
    EXPECT_EQ(center->observation(), std::nullopt);

    // Granted in the settings, it shows up within one interval.
    desktop->setPermission(fake::Permission::accessibility, true);
    driver.advance(milliseconds(650));
    EXPECT_TRUE(center->accessibilityGranted());
    EXPECT_TRUE(center->observation());
}

TEST_F(GlobalUIObservationCenterTest, AsksForAccessibilityOnlyOncePerRun) {
    desktop->setPermission(fake::Permission::accessibility, false);
    auto center = makeCenter();
    center->requestAccessibilityPermission();
    center->requestAccessibilityPermission();
    driver.runUntilIdle();
    const auto lines = desktop->journalLines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "accessibility-prompted"), 1);
}

}  // namespace
}  // namespace orvex
