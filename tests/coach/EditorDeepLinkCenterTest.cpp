#include <gtest/gtest.h>

#include "coach/editor/EditorDeepLinkCenter.h"

namespace orvex {
namespace {

TEST(EditorDeepLinkCenterTest, KeepsOnlyTheLatestCommandUntilTaken) {
    EditorDeepLinkCenter center;
    center.queue({"Safari", "⌃⌥⇧S"});
    center.queue({"Mail", std::nullopt});
    EXPECT_EQ(center.takePendingCommand(), (EditorDeepLinkCommand{"Mail", std::nullopt}));
    EXPECT_EQ(center.takePendingCommand(), std::nullopt);
}

TEST(EditorDeepLinkCenterTest, ClearsOnlyTheGuideOfItsShortcutAndTellsOfEachChange) {
    EditorDeepLinkCenter center;
    int updates = 0;
    const Subscription subscription = center.onGuideUpdated.subscribe([&] { ++updates; });

    center.activateGuide({7, "Safari", "⌃⌥⇧S"});
    EXPECT_EQ(updates, 1);
    center.clearGuide(8);
    EXPECT_EQ(updates, 1);
    ASSERT_TRUE(center.activeGuide());
    EXPECT_EQ(center.activeGuide()->shortcutID, 7u);

    center.clearGuide(7);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(center.activeGuide(), std::nullopt);
    center.clearGuide(7);
    EXPECT_EQ(updates, 2);
}

TEST(EditorGuideStateTest, TheEditorsStateGivesTheStep) {
    struct Case {
        bool hasLauncher, configuring, recorded;
        int step;
        EditorGuideTarget target;
        const char* title;
    };
    const Case cases[] = {
        {false, false, false, 1, EditorGuideTarget::launcherAddButton, "Add A Keyboard Trigger"},
        {false, false, true, 1, EditorGuideTarget::launcherAddButton, "Add A Keyboard Trigger"},
        {false, true, false, 2, EditorGuideTarget::hotkeyRecorder, "Record The Hotkey"},
        {false, true, true, 2, EditorGuideTarget::hotkeyAddButton, "Add The Hotkey Trigger"},
        {true, true, true, 3, EditorGuideTarget::saveAndActivateButton, "Save And Activate"},
        {true, false, false, 3, EditorGuideTarget::saveAndActivateButton, "Save And Activate"},
    };
    const EditorGuideState guide{1, "Safari", std::nullopt};
    for (const Case& test : cases) {
        const EditorGuideProgress progress =
            guide.progress(test.hasLauncher, test.configuring, test.recorded);
        EXPECT_EQ(progress.currentStep, test.step);
        EXPECT_EQ(progress.totalSteps, 3);
        EXPECT_EQ(progress.target, test.target);
        EXPECT_EQ(progress.title, test.title);
    }
    EXPECT_EQ(rawValue(EditorGuideTarget::saveAndActivateButton), "saveAndActivateButton");
}

}  // namespace
}  // namespace orvex
