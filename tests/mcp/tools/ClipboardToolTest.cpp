/*
 * Checks setting and reading the clipboard through the MCP server, comparing the tool's answer
 * with what the simulated pasteboard holds.
 */
#include "mcp/tools/DesktopToolServerTest.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

class ClipboardToolTest : public testing::DesktopToolServerTest {};

TEST_F(ClipboardToolTest, SetReplacesTheTextAndCountsItsCharacters) {
    struct Case {
        json arguments;
        std::string outcome;
        std::optional<std::string> clipboard;
    };
    // The count is in characters, not bytes: five letters, a space and an emoji make 7, though
    // they take 11 bytes in UTF-8. An empty text is valid and clears the content, while a missing
    // or non-string one is refused.
    const std::vector<Case> cases = {
        {{{"text", "héllo 👍"}}, "(success) Clipboard set (7 characters)", "héllo 👍"},
        {{{"text", ""}}, "(success) Clipboard set (0 characters)", ""},
        {json::object(), "INVALID_ARGS: Required parameter: text", "before"},
        {{{"text", 42}}, "INVALID_ARGS: Required parameter: text", "before"},
    };
    for (const Case& test : cases) {
        // Resets the content for each case, so finding "before" afterwards proves that a refused
        // call wrote nothing.
        desktop->copyText("before");
        EXPECT_EQ(outcome("set_clipboard", test.arguments), test.outcome) << test.arguments;
        EXPECT_EQ(desktop->pasteboardText(), test.clipboard) << test.arguments;
    }
}

TEST_F(ClipboardToolTest, GetReturnsTheTextOrNamesWhatIsThereInstead) {
    desktop->copyText("line one\nline two");
    EXPECT_EQ(outcome("get_clipboard", json::object()), "(success) line one\nline two");
    // With no text to return, the answer is still a success and names the types in the order they
    // were offered.
    desktop->copyNonText({"image/png", "text/uri-list"});
    EXPECT_EQ(outcome("get_clipboard", json::object()),
              "(success) (clipboard is empty or contains non-text data: image/png, "
              "text/uri-list)");
}

TEST_F(ClipboardToolTest, ARoundTripKeepsTheText) {
    ASSERT_FALSE(MCPToolResult::isError(call("set_clipboard", {{"text", "round ✓ trip"}})));
    EXPECT_EQ(outcome("get_clipboard", json::object()), "(success) round ✓ trip");
}

}  // namespace
}  // namespace orvex::mcp
