/*
 * Drives the window plug-in on a fake desktop with two applications, each owning one window. The
 * layout arithmetic is checked directly through laidOutFrame, while moving, resizing, minimizing
 * and closing go through run and are read back from the journal. Without a title the plug-in acts
 * on the front window, which SetUp makes the mail window; with a title it looks for a window whose
 * title contains the text.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/WindowPlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class WindowPluginTest : public DesktopPluginTest {
  protected:
    WindowPlugin plugin;
    int32_t mail = 0;
    int32_t notes = 0;
    WindowId mailWindow = 0;
    WindowId notesWindow = 0;

    void SetUp() override {
        mail = desktop->launchApplication({.name = "Mail"});
        notes = desktop->launchApplication({.name = "Notes"});
        mailWindow = desktop->addWindow(
            {.ownerPid = mail, .title = "Inbox", .frame = makeRect(10, 40, 600, 400)});
        notesWindow = desktop->addWindow(
            {.ownerPid = notes, .title = "Shopping list", .frame = makeRect(100, 100, 300, 200)});
        // Notes was launched last, so Mail has to be activated explicitly to be in front. The loop
        // is then drained before the journal is cleared, so that entries from this setup do not
        // show up in a test's expectations.
        desktop->activateApplication(mail);
        driver.runUntilIdle();
        desktop->journal().clear();
    }
};

TEST_F(WindowPluginTest, LayoutsFillTheVisibleAreaOfTheScreen) {
    const Rect visible = makeRect(0, 25, 1440, 875);
    const Rect current = makeRect(10, 40, 600, 400);
    // The visible area starts at y 25, so the lower half begins at 25 + 875 / 2 = 462.5, and
    // fractions are kept, not rounded. Centering keeps the current size: x is (1440 - 600) / 2 =
    // 420 and y is 25 + (875 - 400) / 2 = 262.5.
    const std::pair<std::string_view, Rect> cases[] = {
        {"leftHalf", makeRect(0, 25, 720, 875)},
        {"rightHalf", makeRect(720, 25, 720, 875)},
        {"topHalf", makeRect(0, 25, 1440, 437.5)},
        {"bottomHalf", makeRect(0, 462.5, 1440, 437.5)},
        {"topLeft", makeRect(0, 25, 720, 437.5)},
        {"topRight", makeRect(720, 25, 720, 437.5)},
        {"bottomLeft", makeRect(0, 462.5, 720, 437.5)},
        {"bottomRight", makeRect(720, 462.5, 720, 437.5)},
        {"maximize", visible},
        {"center", makeRect(420, 262.5, 600, 400)},
    };
    for (const auto& [action, expected] : cases) {
        EXPECT_EQ(WindowPlugin::laidOutFrame(action, visible, current), expected) << action;
    }
    // A window wider than the area is cut to it, 2000 to 1440, before centering, which puts x at
    // 0. The height fits and stays 100, so y is 25 + (875 - 100) / 2 = 412.5.
    EXPECT_EQ(WindowPlugin::laidOutFrame("center", visible, makeRect(0, 0, 2000, 100)),
              makeRect(0, 412.5, 1440, 100));
    // An action that is not a layout yields no frame.
    EXPECT_EQ(WindowPlugin::laidOutFrame("minimize", visible, current), std::nullopt);
}

TEST_F(WindowPluginTest, ActsOnTheFrontWindowOrTheOneNamedByItsTitle) {
    struct Case {
        Parameters params;
        std::string expected;
    };
    const std::string mailFrame = "window-frame " + std::to_string(mailWindow) + " ";
    const std::string notesFrame = "window-frame " + std::to_string(notesWindow) + " ";
    // The order matters: the resize expects the origin 5, 30.5 that the move before it left
    // behind. "shopping" finds "Shopping list", so the title match ignores case and accepts a part
    // of the title.
    const Case cases[] = {
        {{{"action", "move"}, {"x", 5}, {"y", 30.5}}, mailFrame + "{5, 30.5, 600, 400}"},
        {{{"action", "resize"}, {"width", 800}, {"height", 500}},
         mailFrame + "{5, 30.5, 800, 500}"},
        {{{"action", "leftHalf"}, {"title", "shopping"}}, notesFrame + "{0, 25, 720, 875}"},
        {{{"action", "minimize"}, {"title", "Inbox"}},
         "window-minimize " + std::to_string(mailWindow)},
    };
    for (const Case& c : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, c.params), PluginResult::done());
        EXPECT_THAT(journal({"window-"}), ElementsAre(c.expected));
    }
}

TEST_F(WindowPluginTest, CloseUsesTheWindowsCloseButtonWhenItHasOne) {
    // The button is found through the accessibility tree, so it is attached to the window's own
    // element and marked by its subrole. With it present, no key may be posted.
    const ElementId button = desktop->addElement(
        *desktop->windowElement(mailWindow),
        {.role = "AXButton", .subrole = "AXCloseButton", .actions = {"AXPress"}});
    EXPECT_EQ(run(plugin, {{"action", "close"}}), PluginResult::done());
    EXPECT_THAT(journal({"element-action", "post-key"}),
                ElementsAre("element-action " + std::to_string(button) + " AXPress"));
}

TEST_F(WindowPluginTest, CloseWithoutACloseButtonPressesAltF4ForTheWindowsApplication) {
    EXPECT_EQ(run(plugin, {{"action", "close"}, {"title", "shopping"}}), PluginResult::done());
    // Keys go to the front application and Mail is in front, so Notes must be activated before the
    // key pair; otherwise the combination would reach the wrong application.
    EXPECT_THAT(journal({"activate-app", "post-key"}),
                ElementsAre("activate-app pid=" + std::to_string(notes),
                            "post-key keyDown 118 flags=0x80000 synthetic",
                            "post-key keyUp 118 flags=0x80000 synthetic"));
}

TEST_F(WindowPluginTest, FailuresNameTheParameterOrTheMissingWindow) {
    // A move needs both coordinates, and a width of 0 is refused because 1 is the smallest size
    // accepted. A title that matches nothing is an error and does not fall back to the front
    // window.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"action\" is missing"},
        {{{"action", "move"}, {"x", 1}}, "The parameter \"y\" is missing"},
        {{{"action", "resize"}, {"width", 0}, {"height", 10}},
         "The parameters \"width\" and \"height\" must be at least 1"},
        {{{"action", "center"}, {"title", "Calendar"}},
         "No window has a title containing \"Calendar\""},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"window-"}), IsEmpty());
}

}  // namespace
}  // namespace orvex
