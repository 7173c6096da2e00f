/*
 * Exercises reading, searching, clicking and menu navigation over the accessibility tree of a
 * simulated text editor. The shared fixture supplies a draft window with five children, among them
 * two buttons, a text field and a secret field, and a File menu; some tests add elements, another
 * application or quit the editor. Reading and searching are judged by their JSON answers, while
 * the clicking tests also look in the desktop's journal to see which element was acted on. That
 * journal grows through a test, so refused calls are run and checked before the one that succeeds.
 */
#include "mcp/server/tools/ScreenReaderTool.h"
#include "mcp/tools/InterfaceToolTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class ScreenReaderToolTest : public testing::InterfaceToolTest {};

TEST_F(ScreenReaderToolTest, ReadScreenNestsTheFrontApplicationsTreeAndNeverShowsASecret) {
    const json read = jsonOf("read_screen", json::object());
    EXPECT_EQ(read["app"], "Text Editor");
    const json& root = read["tree"];
    EXPECT_EQ(root["role"], "AXApplication");
    const json& window = root["children"][0];
    EXPECT_EQ(window["title"], "Draft — Editor");
    ASSERT_EQ(window["children"].size(), 5u);
    EXPECT_EQ(window["children"][0]["title"], "Save");
    EXPECT_EQ(window["children"][0]["position"], json({{"x", 110}, {"y", 150}}));
    EXPECT_EQ(window["children"][3]["value"], "Ada");
    // The secret field stays in the list, marked as redacted, so a reader learns that it exists
    // while its value key is left out.
    EXPECT_EQ(window["children"][4]["redacted"], true);
    EXPECT_FALSE(window["children"][4].contains("value"));
    // The whole answer text is searched, which also catches the secret under some other key than
    // value.
    EXPECT_EQ(MCPToolResult::firstText(call("read_screen", json::object())).find("hunter2"),
              std::string::npos);
}

TEST_F(ScreenReaderToolTest, ReadScreenLimitsAndFlattens) {
    // One level: the window is listed but its children are cut.
    const json shallow = jsonOf("read_screen", {{"max_depth", 1}});
    const json& window = shallow["tree"]["children"][0];
    EXPECT_FALSE(window.contains("children"));
    // The full number of children is still given when their list is cut, so the caller knows how
    // much is missing.
    EXPECT_EQ(window["childCount"], 5);
    EXPECT_EQ(window["_truncated"], true);

    const json narrow = jsonOf("read_screen", {{"max_children", 2}});
    // Two of the window's five children are listed, and the mark on the window tells that the rest
    // were dropped.
    EXPECT_EQ(narrow["tree"]["children"][0]["children"].size(), 2u);
    EXPECT_EQ(narrow["tree"]["children"][0]["_truncated"], true);

    const json flat = jsonOf("read_screen", {{"flatten", true}, {"role", "AXButton"}});
    // The role filter leaves the two buttons. Depth counts from the application at 0, through the
    // window at 1, to the buttons at 2.
    ASSERT_EQ(flat["count"], 2);
    EXPECT_EQ(flat["elements"][1]["title"], "Save As");
    EXPECT_EQ(flat["elements"][1]["depth"], 2);

    // The flat list marks cut children as the tree does, also when some of them are listed.
    const json narrowFlat = jsonOf("read_screen", {{"flatten", true}, {"max_children", 2}});
    // The parent comes before its children in the flat list: the application is element 0 and its
    // window element 1.
    ASSERT_EQ(narrowFlat["elements"][1]["title"], "Draft — Editor");
    EXPECT_EQ(narrowFlat["elements"][1]["_truncated"], true);
}

// Counts the elements of a nested answer and notes the deepest level reached.
size_t countNested(const json& element, size_t depth, size_t& deepest) {
    // This maximum is only ever raised, so the caller must start it at 0 and pass the depth of the
    // root it hands in.
    deepest = std::max(deepest, depth);
    size_t count = 1;
    // An element without a children key counts as a leaf, which ends the recursion.
    for (const json& child : element.value("children", json::array())) {
        count += countNested(child, depth + 1, deepest);
    }
    return count;
}

TEST_F(ScreenReaderToolTest, ReadScreenStaysWithinItsCapsWhateverItAsksFor) {
    // A chain deeper than the depth cap, and groups wider than the children cap holding more
    // elements in all than an answer may.
    ElementId below = *desktop->windowElement(draft);
    // Each new group hangs below the previous one. The chain starts at depth 2 and has ten groups
    // more than the depth cap, so the cap is certain to cut it.
    for (int level = 0; level < ScreenReaderTool::kMaxDepth + 10; ++level) {
        below = desktop->addElement(below, {.role = "AXGroup", .title = "level"});
    }
    for (int group = 0; group < 5; ++group) {
        const ElementId wide =
            desktop->addElement(*desktop->windowElement(draft), {.role = "AXGroup"});
        // A hundred buttons above the cap in each group means that the children cap cuts all five
        // groups.
        for (int item = 0; item < ScreenReaderTool::kMaxChildren + 100; ++item) {
            desktop->addElement(wide, {.role = "AXButton"});
        }
    }
    // Excessive limits are not refused: the same request is answered as a flat list and as a
    // nested tree, and both must stop at the tool's own caps.
    const json asked = {{"max_depth", 1000}, {"max_children", 100000}};

    json flatArguments = asked;
    flatArguments["flatten"] = true;
    const json flat = jsonOf("read_screen", flatArguments);
    EXPECT_EQ(flat["count"], ScreenReaderTool::kMaxElements);
    size_t deepest = 0;
    for (const json& element : flat["elements"]) {
        deepest = std::max(deepest, element["depth"].get<size_t>());
        // The chain goes on below the cap, so an element listed at that depth has lost its
        // children and must say so.
        if (element["depth"] == ScreenReaderTool::kMaxDepth) {
            EXPECT_EQ(element["_truncated"], true);
        }
        // The wide groups have no title, while the first group of the chain sits at the same depth
        // titled "level". The title check leaves that one out, as its single child need not be
        // cut.
        if (element["depth"] == 2 && element["role"] == "AXGroup" && !element.contains("title")) {
            EXPECT_EQ(element["_truncated"], true);
        }
    }
    // Equality instead of an upper bound shows that the element cap does not use up the answer
    // before the deepest permitted level is reached.
    EXPECT_EQ(deepest, size_t(ScreenReaderTool::kMaxDepth));

    size_t nestedDeepest = 0;
    // The root is passed with depth 0, the numbering the flat list uses, so both forms can be held
    // to the same cap.
    EXPECT_EQ(countNested(jsonOf("read_screen", asked)["tree"], 0, nestedDeepest),
              ScreenReaderTool::kMaxElements);
    EXPECT_EQ(nestedDeepest, size_t(ScreenReaderTool::kMaxDepth));
}

TEST_F(ScreenReaderToolTest, ReadScreenTargets) {
    struct Case {
        json arguments;
        std::string expected;
    };
    // The second row differs from the executable's name in case as well, so the lookup ignores
    // case. Its answer holds a whole tree, which is why just the start of the text is compared.
    const std::vector<Case> cases = {
        {{{"app_name", "Nowhere"}}, "TOOL_FAILED: 'Nowhere' not found. Running: Text Editor"},
        // The executable names the application too.
        {{{"app_name", "TEXT-EDITOR"}, {"max_depth", 0}}, "(success) "},
    };
    for (const Case& each : cases) {
        EXPECT_TRUE(outcome("read_screen", each.arguments).starts_with(each.expected))
            << each.arguments.dump();
    }
    const json enhanced = jsonOf("read_screen", {{"enhanced", true}, {"max_depth", 0}});
    // The option is checked by its side effect: the newest attribute written to an element must be
    // this one.
    EXPECT_EQ(desktop->journal().of<fake::journal::ElementAttributeSet>().back().attribute,
              "AXEnhancedUserInterface");
    desktop->quitApplication(editor);
    // Work set going by the quit has to finish first, so that the next call finds no application
    // in front.
    driver.runUntilIdle();
    EXPECT_EQ(outcome("read_screen", json::object()), "TOOL_FAILED: No frontmost application");
}

TEST_F(ScreenReaderToolTest, FindElementMatchesEveryCriterion) {
    struct Case {
        json arguments;
        std::vector<std::string> titles;
    };
    // Title and value match on any part and ignore case: "save" also finds "Status: saved", and
    // "ad" finds the field holding "Ada". Several criteria must all hold, so role and "AS"
    // together leave "Save As". Finding nothing gives an empty list, not an error.
    const std::vector<Case> cases = {
        {{{"role", "AXButton"}}, {"Save", "Save As"}},
        {{{"title", "save"}}, {"Save", "Save As", "Status: saved"}},
        {{{"role", "AXButton"}, {"title", "AS"}}, {"Save As"}},
        {{{"value", "ad"}}, {"Name"}},
        // A secure field's value is never compared.
        {{{"value", "hunter"}}, {}},
        {{{"role", "AXCheckBox"}}, {}},
    };
    for (const Case& each : cases) {
        const json found = jsonOf("find_element", each.arguments);
        std::vector<std::string> titles;
        for (const json& match : found["matches"]) {
            titles.push_back(match.value("title", ""));
        }
        EXPECT_EQ(titles, each.titles) << each.arguments.dump();
        EXPECT_EQ(found["count"], each.titles.size());
    }
    // Naming an application chooses where to search but is no criterion by itself.
    EXPECT_EQ(outcome("find_element", {{"app_name", "Text Editor"}}),
              "INVALID_ARGS: At least one search criterion required: role, title, or value");
}

TEST_F(ScreenReaderToolTest, ClickElementPressesTheChosenMatchOrSaysWhyNot) {
    struct Case {
        json arguments;
        std::string expected;
    };
    // The rows cover no match, an element with no actions, an action the button lacks, and an
    // index past the end. Indexes count from 0, so with two buttons the last valid one is 1. The
    // error texts list what the element does support, to let the caller choose another way.
    const std::vector<Case> cases = {
        {{{"role", "AXButton"}, {"title", "nothing"}},
         "ELEMENT_NOT_FOUND: No element matching role=AXButton, title~nothing in 'Text Editor'"},
        {{{"title", "Status"}},
         "ACTION_UNSUPPORTED: Element does not support 'AXPress'. Supported actions: [] Fall "
         "back to coordinate click at the element's position."},
        {{{"role", "AXButton"}, {"action", "AXShowMenu"}},
         "ACTION_UNSUPPORTED: Element does not support 'AXShowMenu'. Supported actions: "
         "[AXPress] Fall back to coordinate click at the element's position."},
        {{{"role", "AXButton"}, {"index", 2}},
         "INVALID_ARGS: index 2 out of range: 2 element(s) match"},
        {json::object(),
         "INVALID_ARGS: At least one search criterion required: role, title, or value"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(outcome("click_element", each.arguments), each.expected) << each.arguments.dump();
    }
    // None of the refusals may have pressed anything. This has to be checked before the press
    // below adds its own record.
    EXPECT_TRUE(desktop->journal().of<fake::journal::ElementActionPerformed>().empty());

    // Index 1 picks the second of the two buttons, "Save As".
    const json pressed = jsonOf("click_element", {{"role", "AXButton"}, {"index", 1}});
    EXPECT_EQ(pressed["result"], "Performed AXPress on AXButton 'Save As'");
    EXPECT_EQ(pressed["match_index"], 1);
    EXPECT_EQ(pressed["match_count"], 2);
    EXPECT_EQ(pressed["element"]["title"], "Save As");
    const auto actions = desktop->journal().of<fake::journal::ElementActionPerformed>();
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].action, "AXPress");
    // The title alone comes from the answer; this proves from the journal that the press did not
    // land on the first button.
    EXPECT_NE(actions[0].element, save);
}

TEST_F(ScreenReaderToolTest, ClickMenuWalksThePathLevelByLevel) {
    struct Case {
        json arguments;
        std::string expected;
    };
    // Levels count from 0 at the menu bar: "View" fails at level 0, while "Missing" fails at level
    // 1 because "File" was found. An item that exists but has nothing beneath it gives a different
    // error when the path goes on.
    const std::vector<Case> cases = {
        {{{"app_name", "Text Editor"}},
         "INVALID_ARGS: Required: app_name and menu_path (non-empty array)"},
        {{{"app_name", "Text Editor"}, {"menu_path", json::array()}},
         "INVALID_ARGS: Required: app_name and menu_path (non-empty array)"},
        {{{"app_name", "Text Editor"}, {"menu_path", {"File", "Missing"}}},
         "ELEMENT_NOT_FOUND: 'Missing' not found at level 1"},
        {{{"app_name", "Text Editor"}, {"menu_path", {"View"}}},
         "ELEMENT_NOT_FOUND: 'View' not found at level 0"},
        {{{"app_name", "Text Editor"}, {"menu_path", {"File", "Close", "Now"}}},
         "TOOL_FAILED: 'Close' has no submenu"},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(outcome("click_menu", each.arguments), each.expected) << each.arguments.dump();
    }
    // Even the paths whose first names were found performed no action, so a wrong path has no
    // effect on the menus.
    EXPECT_TRUE(desktop->journal().of<fake::journal::ElementActionPerformed>().empty());

    // Menu names match without regard to case, and the answer repeats the path as it was asked,
    // with the lower-case "file".
    EXPECT_EQ(outcome("click_menu", {{"app_name", "text editor"},
                                     {"menu_path", {"file", "Open Recent", "Report.txt"}}}),
              "(success) Menu navigation completed: file > Open Recent > Report.txt");
    const auto actions = desktop->journal().of<fake::journal::ElementActionPerformed>();
    // Three levels give one action, on the last item: the menus on the way are walked through and
    // not pressed.
    ASSERT_EQ(actions.size(), 1u);
    EXPECT_EQ(actions[0].element, report);
    EXPECT_FALSE(desktop->journal().of<fake::journal::ApplicationActivationRequested>().empty());
}

TEST_F(ScreenReaderToolTest, AnApplicationWithoutMenuBarOrPermissionSaysSo) {
    desktop->launchApplication({"Viewer", std::nullopt, std::nullopt});
    EXPECT_EQ(outcome("click_menu", {{"app_name", "Viewer"}, {"menu_path", {"File"}}}),
              "TOOL_FAILED: Cannot access menu bar for 'Viewer': it shows none on the "
              "accessibility bus.");
    // Withdrawn after the menu bar check, which needs a working accessibility bus to tell that the
    // application has no menu.
    desktop->setPermission(fake::Permission::accessibility, false);
    // One set of arguments satisfies all four tools, so none of them stops at a missing argument
    // before it reaches the permission.
    for (const char* tool : {"read_screen", "find_element", "click_element", "click_menu"}) {
        EXPECT_TRUE(
            outcome(tool,
                    {{"role", "AXButton"}, {"app_name", "Text Editor"}, {"menu_path", {"File"}}})
                .starts_with("PERMISSION_MISSING: Accessibility not available: the AT-SPI "
                             "accessibility bus does not answer. Turn on the desktop's assistive "
                             "technologies"))
            << tool;
    }
}

}  // namespace
}  // namespace orvex::mcp
