#include "mcp/server/tools/WindowManagerTool.h"
#include "mcp/tools/InterfaceToolTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class WindowManagerToolTest : public testing::InterfaceToolTest {
  protected:
    Rect frameOf(WindowId id) { return platform.windowServer->window(id)->frame; }
};

TEST_F(WindowManagerToolTest, GetWindowsListsOnScreenWindowsFilteredByApplication) {
    const int32_t notes = desktop->launchApplication({"Notes", std::nullopt, std::nullopt});
    const WindowId groceriesWindow =
        desktop->addWindow({notes, "Groceries", makeRect(0, 30, 300, 200)});

    const json all = jsonOf("get_windows", json::object());
    ASSERT_EQ(all["count"], 2);
    EXPECT_EQ(all["windows"][0], json({{"id", groceriesWindow},
                                       {"app", "Notes"},
                                       {"title", "Groceries"},
                                       {"pid", notes},
                                       {"position", {{"x", 0}, {"y", 30}}},
                                       {"size", {{"width", 300}, {"height", 200}}}}));
    for (const char* name : {"text editor", "Text-Editor"}) {
        const json some = jsonOf("get_windows", {{"app_name", name}});
        ASSERT_EQ(some["count"], 1) << name;
        EXPECT_EQ(some["windows"][0]["id"], draft);
    }
    EXPECT_EQ(jsonOf("get_windows", {{"app_name", "Nowhere"}})["count"], 0);
}

TEST_F(WindowManagerToolTest, MoveWindowChangesOnlyWhatIsGiven) {
    struct Case {
        json arguments;
        std::string expected;
    };
    const std::vector<Case> failures = {
        {{{"x", 5}}, "INVALID_ARGS: Required parameter: app_name (or window_id or window_title)"},
        {{{"app_name", "Text Editor"}},
         "INVALID_ARGS: No changes specified for 'Text Editor' window. Provide x/y and/or "
         "width/height."},
        {{{"window_id", 7}},
         "INVALID_ARGS: No changes specified for window #7 window. Provide "
         "x/y and/or width/height."},
        {{{"app_name", "Nowhere"}, {"x", 5}}, "WINDOW_NOT_FOUND: No window found for 'Nowhere'"},
        {{{"app_name", "Text Editor"}, {"window_title", "Other"}, {"x", 5}},
         "WINDOW_NOT_FOUND: No window found for 'Text Editor' with title containing 'Other'"},
        {{{"window_id", 999}, {"x", 5}}, "WINDOW_NOT_FOUND: No window found with id 999"},
        {{{"window_id", draft}, {"width", 0}}, "INVALID_ARGS: width and height must be at least 1"},
    };
    for (const Case& each : failures) {
        EXPECT_EQ(outcome("move_window", each.arguments), each.expected) << each.arguments.dump();
    }
    EXPECT_TRUE(desktop->journal().of<fake::journal::WindowFrameSet>().empty());

    struct Move {
        json arguments;
        Rect frame;
    };
    const std::vector<Move> moves = {
        {{{"app_name", "Text Editor"}, {"x", 10}, {"y", 20}}, makeRect(10, 20, 600, 400)},
        {{{"window_id", draft}, {"width", 300.5}}, makeRect(10, 20, 300.5, 400)},
        {{{"app_name", "Text Editor"}, {"window_title", "draft"}, {"height", 250}, {"y", 40}},
         makeRect(10, 40, 300.5, 250)},
    };
    for (const Move& each : moves) {
        const json moved = jsonOf("move_window", each.arguments);
        EXPECT_EQ(moved["window_id"], draft);
        EXPECT_EQ(frameOf(draft), each.frame) << each.arguments.dump();
    }
}

TEST_F(WindowManagerToolTest, TileWindowLaysOutTheVisibleAreaOfTheChosenScreen) {
    struct Case {
        std::string position;
        Rect frame;
    };
    // The main screen is 1440x900 with 25 points of menu bar; the window is 600x400.
    const std::vector<Case> cases = {
        {"left", makeRect(0, 25, 720, 875)},
        {"right", makeRect(720, 25, 720, 875)},
        {"top", makeRect(0, 25, 1440, 437.5)},
        {"bottom", makeRect(0, 462.5, 1440, 437.5)},
        {"top_left", makeRect(0, 25, 720, 437.5)},
        {"topright", makeRect(720, 25, 720, 437.5)},
        {"bottom-left", makeRect(0, 462.5, 720, 437.5)},
        {"Bottom_Right", makeRect(720, 462.5, 720, 437.5)},
        {"fill", makeRect(0, 25, 1440, 875)},
    };
    for (const Case& each : cases) {
        const json tiled =
            jsonOf("tile_window", {{"window_id", draft}, {"position", each.position}});
        EXPECT_EQ(frameOf(draft), each.frame) << each.position;
        EXPECT_EQ(tiled["frame"]["width"], each.frame.size.width) << each.position;
    }
    // Centred keeps the window's size.
    jsonOf("move_window", {{"window_id", draft}, {"width", 600}, {"height", 400}});
    jsonOf("tile_window", {{"app_name", "Text Editor"}, {"position", "center"}});
    EXPECT_EQ(frameOf(draft), makeRect(420, 262.5, 600, 400));

    desktop->setScreens(
        {ScreenInfo{makeRect(0, 0, 1440, 900), makeRect(0, 25, 1440, 875), 1, true},
         ScreenInfo{makeRect(1440, 0, 1000, 800), makeRect(1440, 0, 1000, 800), 1, false}});
    jsonOf("tile_window", {{"window_id", draft}, {"position", "right"}, {"screen", 1}});
    EXPECT_EQ(frameOf(draft), makeRect(1940, 0, 500, 800));

    const std::vector<std::pair<json, std::string>> failures = {
        {{{"window_id", draft}},
         "INVALID_ARGS: Required parameter: position (left, right, top, bottom, top_left, "
         "top_right, bottom_left, bottom_right, center, fill)"},
        {{{"window_id", draft}, {"position", "middle"}},
         "INVALID_ARGS: Unknown position 'middle'. Use one of: left, right, top, bottom, "
         "top_left, top_right, bottom_left, bottom_right, center, fill"},
        {{{"position", "left"}},
         "INVALID_ARGS: Required parameter: app_name (or window_id or window_title)"},
        {{{"window_id", draft}, {"position", "left"}, {"screen", 2}},
         "INVALID_ARGS: Screen index 2 out of range (2 screens)"},
    };
    for (const auto& [arguments, expected] : failures) {
        EXPECT_EQ(outcome("tile_window", arguments), expected) << arguments.dump();
    }
}

TEST_F(WindowManagerToolTest, FocusAndActivateBringTheApplicationForward) {
    const int32_t notes = desktop->launchApplication({"Notes", std::nullopt, std::nullopt});
    const WindowId groceries = desktop->addWindow({notes, "Groceries", makeRect(0, 30, 300, 200)});
    driver.runUntilIdle();
    ASSERT_EQ(platform.workspace->frontmostApplication()->pid, notes);

    EXPECT_EQ(
        outcome("focus_window", {{"window_id", draft}}),
        "(success) Focused window #" + std::to_string(draft) + " 'Draft — Editor' of Text Editor");
    driver.runUntilIdle();
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, editor);
    EXPECT_EQ(platform.windowServer->windows(true).front().id, draft);
    EXPECT_EQ(outcome("focus_window", json::object()),
              "INVALID_ARGS: Required parameter: app_name (or window_id or window_title)");

    // A title alone names a window of any application, as the tool's schema offers.
    EXPECT_EQ(outcome("focus_window", {{"window_title", "grocer"}}),
              "(success) Focused window #" + std::to_string(groceries) + " 'Groceries' of Notes");
    driver.runUntilIdle();
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, notes);
    EXPECT_EQ(outcome("focus_window", {{"window_title", "Nowhere"}}),
              "WINDOW_NOT_FOUND: No window found with title containing 'Nowhere'");
    EXPECT_EQ(outcome("move_window", {{"window_title", "draft"}, {"x", 3}}).substr(0, 9),
              "(success)");
    EXPECT_EQ(frameOf(draft).origin.x, 3);

    EXPECT_EQ(outcome("activate_app", {{"app_name", "notes"}}),
              "(success) Activated Notes (pid " + std::to_string(notes) + ")");
    driver.runUntilIdle();
    EXPECT_EQ(platform.workspace->frontmostApplication()->pid, notes);
    EXPECT_EQ(outcome("activate_app", json::object()),
              "INVALID_ARGS: Required parameter: app_name");
    EXPECT_EQ(outcome("activate_app", {{"app_name", "Nowhere"}}),
              "TOOL_FAILED: 'Nowhere' not found. Running GUI apps: Text Editor, Notes");
}

TEST_F(WindowManagerToolTest, ListAppsShowsAccessoryApplicationsOnlyWhenAskedFor) {
    desktop->launchApplication(
        {"Clipboard Agent", "org.example.Agent", std::nullopt, ActivationPolicy::accessory}, false);
    const json regular = jsonOf("list_apps", json::object());
    ASSERT_EQ(regular["count"], 1);
    EXPECT_EQ(regular["apps"][0], json({{"name", "Text Editor"},
                                        {"bundleId", "org.example.Editor"},
                                        {"pid", editor},
                                        {"active", true},
                                        {"hidden", false}}));
    const json every = jsonOf("list_apps", {{"include_accessory", true}});
    ASSERT_EQ(every["count"], 2);
    EXPECT_EQ(every["apps"][0]["activationPolicy"], "regular");
    EXPECT_EQ(every["apps"][1]["activationPolicy"], "accessory");
}

}  // namespace
}  // namespace orvex::mcp
