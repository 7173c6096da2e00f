#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "mcp/server/MCPApprovalSummary.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

// What the approval prompt shows of a call: its effect in one line, and every argument with its
// value, secrets masked and long texts cut with their length.
TEST(MCPApprovalSummaryTest, ThePromptShowsTheEffectAndTheValues) {
    const std::string longText(1240, 'a');
    struct Case {
        std::string tool;
        json arguments;
        std::string effect;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"type_text",
         {{"text", "Dear Ann,\nsee you"}},
         "Types 17 characters into the front window.",
         {"text: “Dear Ann,⏎see you”"}},
        {"type_text",
         {{"text", longText}},
         "Types 1240 characters into the front window.",
         {"text: “" + std::string(160, 'a') + "…” (1240 characters)"}},
        {"click",
         {{"x", 10}, {"y", 20.5}, {"window_id", 71303171}, {"button", "right"}, {"click_count", 2}},
         "Clicks the right mouse button 2 times at (10, 20.5) in the window 71303171.",
         {"button: “right”", "click_count: 2", "window_id: 71303171", "x: 10", "y: 20.5"}},
        {"run_shell",
         {{"command", "curl -H 'Authorization: Bearer sk-abcdefghijklmnop' https://x.example"},
          {"timeout", 30}},
         "Runs a shell command with your rights: “curl -H 'Authorization: Bearer sk…op' "
         "https://x.example”.",
         {"command: “curl -H 'Authorization: Bearer sk…op' https://x.example”", "timeout: 30"}},
        {"orvex_create_action",
         {{"name", "Call"},
          {"pluginClass", "WebAPIAction"},
          {"data", {{"apiKey", "sk-live-1234567890"}, {"url", "https://bob:hunter2@x.example/"}}}},
         "Adds the action “Call” of the kind “WebAPIAction” to your document.",
         {"data: {apiKey: “sk…90”, url: “https://bob:•••••••@x.example/”}", "name: “Call”",
          "pluginClass: “WebAPIAction”"}},
        {"focus_window",
         {{"app_name", "Mousepad"}, {"window_title", "notes"}},
         "Brings the window “notes” of “Mousepad” to the front.",
         {"app_name: “Mousepad”", "window_title: “notes”"}},
        {"kill_app",
         {{"pid", 4242}, {"signal", "KILL"}},
         "Sends KILL to the process 4242.",
         {"pid: 4242", "signal: “KILL”"}},
        {"click_menu",
         {{"app_name", "gedit"}, {"menu_path", {"File", "Save As…"}}},
         "Chooses the menu item “File → Save As…” of “gedit”.",
         {"app_name: “gedit”", "menu_path: [“File”, “Save As…”]"}},
        {"orvex_stop",
         json::object(),
         "Stops the engine and every shortcut run: hotkeys and triggers go off.",
         {}},
        {"some_new_tool",
         {{"deep", {{"a", {{"b", {{"c", {{"d", 1}}}}}}}}}},
         "Runs the tool “some_new_tool”.",
         {"deep: {a: {b: {c: {…}}}}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool + " " + c.arguments.dump());
        EXPECT_EQ(MCPApprovalSummary::effect(c.tool, c.arguments), c.effect);
        EXPECT_EQ(MCPApprovalSummary::shownArguments(c.arguments), c.shown);
    }
}

TEST(MCPApprovalSummaryTest, ABatchShowsEachStepWithItsValues) {
    json steps = json::array({{{"tool", "click"}, {"args", {{"x", 1}, {"y", 2}}}},
                              {{"tool", "type_text"}, {"args", {{"text", "hi"}}}}});
    EXPECT_EQ(MCPApprovalSummary::shownSteps(steps),
              (std::vector<std::string>{"1. click (x: 1, y: 2)", "2. type_text (text: “hi”)"}));
    for (int step = 0; step < 30; ++step) {
        steps.push_back({{"tool", "sleep"}});
    }
    const auto shown = MCPApprovalSummary::shownSteps(steps);
    ASSERT_EQ(shown.size(), 21u);
    EXPECT_EQ(shown.back(), "… and 12 more steps");
}

}  // namespace
}  // namespace orvex::mcp
