/*
 * Drives the pointer through the plug-in and compares the posted mouse and scroll events, in
 * order, with the expected lines. SetUp supplies a window for coordinates relative to it and a
 * known pointer position for clicks without coordinates. Bad parameters must be refused before an
 * event is posted.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/MousePlugin.h"

namespace orvex {
namespace {

using ::testing::IsEmpty;

class MousePluginTest : public DesktopPluginTest {
  protected:
    MousePlugin plugin;

    void SetUp() override {
        const int32_t app = desktop->launchApplication({.name = "Notes"});
        // The corner at (100, 50) is what coordinates relative to the window are added to.
        desktop->addWindow(
            {.ownerPid = app, .title = "Notes", .frame = makeRect(100, 50, 400, 300)});
        desktop->movePointer({7, 8});
        driver.runUntilIdle();
    }
};

TEST_F(MousePluginTest, PostsThePointerEventsOfEachAction) {
    struct Case {
        Parameters params;
        std::vector<std::string> expected;
    };
    // Without parameters the action is a left click where the pointer is, (7, 8), with no move
    // before it. Relative to the window, (10, 20) becomes (100 + 10, 50 + 20) = (110, 70). A
    // double click is two full clicks counted 1 and 2, and a drag releases the button at its end
    // point. A scroll direction left out counts as 0.
    const Case cases[] = {
        {{{"action", "move"}, {"x", 10}, {"y", 20}}, {"post-mouse moved (10, 20)"}},
        {{},
         {"post-mouse buttonDown left (7, 8) click=1", "post-mouse buttonUp left (7, 8) click=1"}},
        {{{"action", "doubleClick"}, {"x", 10}, {"y", 20}, {"relativeTo", "window"}},
         {"post-mouse moved (110, 70)", "post-mouse buttonDown left (110, 70) click=1",
          "post-mouse buttonUp left (110, 70) click=1",
          "post-mouse buttonDown left (110, 70) click=2",
          "post-mouse buttonUp left (110, 70) click=2"}},
        {{{"button", "right"}, {"x", 1}, {"y", 2}},
         {"post-mouse moved (1, 2)", "post-mouse buttonDown right (1, 2) click=1",
          "post-mouse buttonUp right (1, 2) click=1"}},
        {{{"action", "drag"}, {"x", 1}, {"y", 2}, {"toX", 30}, {"toY", 40}},
         {"post-mouse moved (1, 2)", "post-mouse buttonDown left (1, 2) click=1",
          "post-mouse dragged left (30, 40) click=1", "post-mouse buttonUp left (30, 40) click=1"}},
        {{{"action", "scroll"}, {"deltaY", -3}}, {"post-scroll dy=-3 dx=0"}},
    };
    for (const Case& c : cases) {
        desktop->journal().clear();
        // Other cases leave the pointer elsewhere, so it is put back for the click that expects
        // (7, 8).
        desktop->movePointer({7, 8});
        EXPECT_EQ(run(plugin, c.params), PluginResult::done());
        EXPECT_EQ(journal({"post-mouse", "post-scroll"}), c.expected);
    }
}

TEST_F(MousePluginTest, BadParametersNameWhatIsWrong) {
    // A click may leave out both coordinates but not one of them: "x" alone asks for "y". A drag
    // needs its end point too, and a scroll at least one direction.
    const std::pair<Parameters, std::string> cases[] = {
        {{{"action", "move"}}, "The parameter \"x\" is missing"},
        {{{"x", 5}}, "The parameter \"y\" is missing"},
        {{{"action", "drag"}, {"x", 1}, {"y", 1}}, "The parameter \"toX\" is missing"},
        {{{"action", "scroll"}},
         "The parameter \"deltaX\" or \"deltaY\" must give lines to scroll"},
        {{{"relativeTo", "desk"}},
         "The parameter \"relativeTo\" must be one of screen, window, not \"desk\""},
        {{{"x", "left"}, {"y", 1}}, "The parameter \"x\" must be a number"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"post-mouse", "post-scroll"}), IsEmpty());
}

}  // namespace
}  // namespace orvex
