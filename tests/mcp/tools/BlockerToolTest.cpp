/*
 * Covers finding the dialogs that block the desktop and pressing a button on one of them, with
 * calls going through the MCP server. Each test adds windows to the small application that the
 * base fixture has already put on screen, so an ordinary editor window is present throughout. What
 * blocks is read from the JSON answer; what was pressed is read from the journal of element
 * actions. The order in which windows are added matters, because the newest one is in front and is
 * the default target.
 */
#include "mcp/server/tools/BlockerTool.h"
#include "mcp/tools/InterfaceToolTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class BlockerToolTest : public testing::InterfaceToolTest {
  protected:
    // A window with buttons of these titles; returns the buttons' elements in order.
    std::vector<ElementId> dialog(int32_t owner, const std::string& title, bool modal,
                                  const std::vector<std::string>& buttons) {
        // A blocker exists twice: as a window in the window server and as an element in the
        // accessibility tree. The window gives owner, title and modality, the element gives the
        // buttons.
        const WindowId id = desktop->addWindow({.ownerPid = owner,
                                                .title = title,
                                                .frame = makeRect(300, 200, 300, 120),
                                                .isModalDialog = modal});
        // The buttons hang below a group and not directly below the window, so the tool has to
        // search deeper than the window's own children.
        const ElementId row = desktop->addElement(*desktop->windowElement(id), {.role = "AXGroup"});
        std::vector<ElementId> elements;
        for (const std::string& button : buttons) {
            elements.push_back(desktop->addElement(
                row, {.role = "AXButton", .title = button, .actions = {"AXPress"}}));
        }
        return elements;
    }
};

// The editor's "Draft — Editor" window from the base fixture is open here, so this is a desktop
// with a window, not an empty one.
TEST_F(BlockerToolTest, OrdinaryWindowsBlockNothing) {
    const json none = jsonOf("get_frontmost_blocker", json::object());
    EXPECT_EQ(none, json({{"blocked", false},
                          {"blockers", json::array()},
                          {"count", 0},
                          {"frontmost", nullptr}}));
    EXPECT_EQ(outcome("dismiss_dialog", json::object()),
              "WINDOW_NOT_FOUND: No blocker dialog found to dismiss");
}

TEST_F(BlockerToolTest, ModalDialogsAndSystemAgentsAreReportedFrontFirstWithTheirButtons) {
    // The reporter has neither bundle id nor path, so its name is all that can mark it as a system
    // agent.
    const int32_t reporter =
        desktop->launchApplication({"Problem Reporter", std::nullopt, std::nullopt});
    dialog(reporter, "Text Editor quit unexpectedly", false, {"Don't Send", "Report"});
    // Added after the reporter's window and therefore in front of it, which makes this one
    // `frontmost` below.
    dialog(editor, "Save changes?", true, {"Cancel", "OK"});
    // An ordinary window of a system agent blocks as well; a dialog-free window of another
    // application does not.
    const json found = jsonOf("get_frontmost_blocker", json::object());
    // Three windows are open, but the editor's draft is not modal and its owner is no system
    // agent, so it is not counted.
    ASSERT_EQ(found["count"], 2);
    EXPECT_EQ(found["blocked"], true);
    EXPECT_EQ(found["frontmost"]["title"], "Save changes?");
    EXPECT_EQ(found["frontmost"]["owner"], "Text Editor");
    EXPECT_EQ(found["frontmost"]["modal"], true);
    EXPECT_EQ(found["frontmost"]["buttons"], json({"Cancel", "OK"}));
    EXPECT_EQ(found["blockers"][1]["owner"], "Problem Reporter");
    EXPECT_EQ(found["blockers"][1]["buttons"], json({"Don't Send", "Report"}));
}

TEST_F(BlockerToolTest, DismissDialogPressesTheNamedButtonOnTheChosenDialog) {
    const int32_t reporter =
        desktop->launchApplication({"Problem Reporter", std::nullopt, std::nullopt});
    const auto crash = dialog(reporter, "Text Editor quit unexpectedly", false, {"Don't Send"});
    const auto save = dialog(editor, "Save changes?", true, {"Cancel", "OK"});

    struct Case {
        json arguments;
        std::string expected;
        // Empty when the call must fail without pressing anything.
        std::optional<ElementId> pressed;
    };
    // With no arguments the front dialog is chosen and "OK" is preferred to "Cancel", hence
    // save[1]. The last case reaches the dialog behind it through the application's name, and both
    // name and button title match in lower case.
    const std::vector<Case> cases = {
        {{{"button_title", "Later"}}, "ELEMENT_NOT_FOUND: 'Later' not found on dialog", {}},
        {{{"app_name", "Nowhere"}}, "WINDOW_NOT_FOUND: No blocker dialog found to dismiss", {}},
        {json::object(), "(success) Pressed 'OK' on dialog 'Save changes?' of Text Editor",
         save[1]},
        {{{"button_title", "don't send"}, {"app_name", "problem reporter"}},
         "(success) Pressed 'Don't Send' on dialog 'Text Editor quit unexpectedly' of Problem "
         "Reporter",
         crash[0]},
    };
    for (const Case& each : cases) {
        // The journal keeps the actions of earlier cases, so each case is measured against the
        // count before its own call.
        const size_t before = desktop->journal().of<fake::journal::ElementActionPerformed>().size();
        EXPECT_EQ(outcome("dismiss_dialog", each.arguments), each.expected)
            << each.arguments.dump();
        const auto actions = desktop->journal().of<fake::journal::ElementActionPerformed>();
        if (each.pressed) {
            // Has to stop the test on failure, since back() on an empty list is undefined.
            ASSERT_EQ(actions.size(), before + 1);
            EXPECT_EQ(actions.back().element, *each.pressed);
        } else {
            EXPECT_EQ(actions.size(), before);
        }
    }
}

TEST_F(BlockerToolTest, ADialogTheAccessibilityTreeDoesNotShowCannotBeDismissed) {
    dialog(editor, "Save changes?", true, {"OK"});
    // Takes away the element but leaves the window, so the blocker is still detected while its
    // buttons cannot be read. The dialog was added last and is therefore first in the window list.
    // The error differs from the "No blocker dialog found" answer for that reason.
    desktop->removeElement(*desktop->windowElement(platform.windowServer->windows(true)[0].id));
    EXPECT_EQ(outcome("dismiss_dialog", json::object()),
              "TOOL_FAILED: Cannot read dialog windows through the accessibility bus (AT-SPI)");
}

}  // namespace
}  // namespace orvex::mcp
