/*
 * Checks typing text and pressing keys through the MCP server by comparing the simulated desktop's
 * journal, line by line, with the events expected. Each test notes the journal's length first and
 * looks only at the lines written after that, which keeps its own preparation out of the
 * comparison. Pauses are recorded by the base fixture and compared as well. One test takes the
 * full path with policy and audit log instead, because the short dispatch used elsewhere goes past
 * the policy.
 */
#include <fstream>
#include <sstream>

#include "base/AtomicFile.h"
#include "mcp/tools/DesktopToolServerTest.h"

namespace orvex::mcp {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

class KeyboardToolTest : public testing::DesktopToolServerTest {};

// The paste chord of this desktop: Control (0x40000) with V (9).
const std::vector<std::string> kPasteChord = {"post-key keyDown 9 flags=0x40000 synthetic",
                                              "post-key keyUp 9 flags=0x40000 synthetic"};

TEST_F(KeyboardToolTest, TypeTextPastesThroughTheClipboardWithThePasteChord) {
    desktop->copyText("earlier");
    // Taken after copyText(), so the first line compared is the tool's own write to the
    // pasteboard.
    const size_t first = desktop->journalLines().size();
    // The count is in code points: five letters, a space, the hand and its skin tone make 8,
    // although a reader sees 7 characters.
    EXPECT_EQ(outcome("type_text", {{"text", "Grüße 👋🏽"}}), "(success) Typed 8 characters");
    std::vector<std::string> expected = {"pasteboard-write \"Grüße 👋🏽\""};
    expected.insert(expected.end(), kPasteChord.begin(), kPasteChord.end());
    EXPECT_EQ(journalFrom(first), expected);
    // Two pauses, in this order; they are compared separately because the journal does not show
    // them.
    EXPECT_EQ(sleeps, (std::vector<Duration>{50ms, 100ms}));
    // The application fetches the pasted text when it handles the chord, so it stays.
    EXPECT_EQ(desktop->pasteboardText(), "Grüße 👋🏽");
}

// Control+V is no paste in a terminal (xterm inserts the next key literally): text for one is
// typed key by key, and the clipboard is left alone.
TEST_F(KeyboardToolTest, TypeTextIntoATerminalTypesItKeyByKey) {
    desktop->copyText("earlier");
    // Launching the terminal brings it to the front, which is what makes the tool choose typing
    // over pasting.
    desktop->launchApplication({.name = "XTerm", .bundleIdentifier = "debian-xterm"});
    const size_t first = desktop->journalLines().size();
    EXPECT_EQ(outcome("type_text", {{"text", "ls -l\n"}}), "(success) Typed 6 characters");
    // Being the whole journal of the call, this one line also rules out a pasteboard write and a
    // paste chord. The line break is counted as a character above and appears escaped here.
    EXPECT_EQ(journalFrom(first), std::vector<std::string>{"type-text \"ls -l\\n\""});
    EXPECT_EQ(desktop->pasteboardText(), "earlier");
}

TEST_F(KeyboardToolTest, TypeTextWithoutTextTouchesNothing) {
    // Missing, empty and of the wrong type: all three get the same answer.
    for (const json& arguments : {json::object(), json{{"text", ""}}, json{{"text", 7}}}) {
        const size_t first = desktop->journalLines().size();
        EXPECT_EQ(outcome("type_text", arguments),
                  "TOOL_FAILED: Required parameter: text (non-empty string)")
            << arguments;
        EXPECT_TRUE(journalFrom(first).empty()) << arguments;
    }
}

TEST_F(KeyboardToolTest, TypedTextNeverReachesTheAuditLog) {
    createDirectories(home / "OrvexPro");
    // The policy file must be in place before the call, because callTool() asks the policy first
    // and the text has to be really typed for the log to be worth checking.
    writeFileAtomically(home / "OrvexPro" / "mcp-policy.json",
                        R"({"globalLevel": "permissive", "tools": {}})");
    const json result = server->callTool("type_text", {{"text", "my secret passphrase"}});
    ASSERT_FALSE(MCPToolResult::isError(result)) << result;
    // Writes out pending entries; without it the file read below might not hold the call yet.
    server->auditLog().flush();
    std::ifstream file(server->auditLog().currentFile());
    std::stringstream audit;
    audit << file.rdbuf();
    // Proves that the call was logged at all; otherwise the search for the passphrase would also
    // succeed on an empty file.
    EXPECT_NE(audit.str().find("\"type_text\""), std::string::npos) << audit.str();
    EXPECT_EQ(audit.str().find("passphrase"), std::string::npos) << audit.str();
}

TEST_F(KeyboardToolTest, PressKeyMapsNamesAndModifiersToKeyCodesAndFlags) {
    struct Case {
        json arguments;
        std::string outcome;
        std::string keyDown;  // empty: no event at all
    };
    // Flags are the sum of the modifiers: command 0x100000 and shift 0x20000 give 0x120000. In the
    // second case "command" and "Cmd" are the same modifier and count once, so with ctrl 0x40000
    // and alt 0x80000 the result is 0x1c0000. The capital "S" there adds no shift. The answer
    // lists modifiers in a fixed order, whatever order they were given in.
    const std::vector<Case> cases = {
        {{{"key", "s"}, {"modifiers", {"cmd", "shift"}}},
         "(success) Pressed Shift+Super+S",
         "keyDown 1 flags=0x120000"},
        {{{"key", "S"}, {"modifiers", {"command", "Cmd", "ctrl", "alt"}}},
         "(success) Pressed Ctrl+Alt+Super+S",
         "keyDown 1 flags=0x1c0000"},
        {{{"key", "return"}}, "(success) Pressed Return", "keyDown 36 flags=0x0"},
        {{{"key", "7"}}, "(success) Pressed 7", "keyDown 26 flags=0x0"},
        {{{"key", "f1"}}, "(success) Pressed F1", "keyDown 122 flags=0x0"},
        {{{"key", "F20"}}, "(success) Pressed F20", "keyDown 90 flags=0x0"},
        {{{"key", "pagedown"}, {"modifiers", {"option"}}},
         "(success) Pressed Alt+Page Down",
         "keyDown 121 flags=0x80000"},
        {{{"key", "delete"}}, "(success) Pressed Backspace", "keyDown 51 flags=0x0"},
        {{{"key", "left"}}, "(success) Pressed Left", "keyDown 123 flags=0x0"},
        {json::object(), "INVALID_ARGS: Required parameter: key", ""},
        {{{"key", "f21"}},
         "INVALID_ARGS: Unknown key: 'f21'. Valid keys include: a-z, 0-9, return, escape, tab, "
         "space, delete, up, down, left, right, f1-f20, home, end, pageup, pagedown",
         ""},
        {{{"key", ";"}},
         "INVALID_ARGS: Unknown key: ';'. Valid keys include: a-z, 0-9, return, escape, tab, "
         "space, delete, up, down, left, right, f1-f20, home, end, pageup, pagedown",
         ""},
        {{{"key", "a"}, {"modifiers", {"shift", "hyper"}}},
         "INVALID_ARGS: Unknown modifier: 'hyper'. Valid: ctrl (control), alt (option), shift, "
         "super (command, cmd)",
         ""},
        {{{"key", "q"}, {"modifiers", "command"}},
         "INVALID_ARGS: modifiers must be an array of strings",
         ""},
        {{{"key", "q"}, {"modifiers", {"command", 3}}},
         "INVALID_ARGS: modifiers must be an array of strings",
         ""},
    };
    for (const Case& test : cases) {
        const size_t first = desktop->journalLines().size();
        EXPECT_EQ(outcome("press_key", test.arguments), test.outcome) << test.arguments;
        const auto events = journalFrom(first);
        // A refused call must not press anything, not even the valid part of its arguments, such
        // as "shift" beside the unknown "hyper".
        if (test.keyDown.empty()) {
            EXPECT_TRUE(events.empty()) << test.arguments;
            continue;
        }
        ASSERT_EQ(events.size(), 2u) << test.arguments;
        EXPECT_EQ(events[0], "post-key " + test.keyDown + " synthetic");
        // Only the kind of event is compared here; the key code and flags are checked on the
        // key-down line.
        EXPECT_TRUE(events[1].starts_with("post-key keyUp")) << events[1];
    }
    // Holds for all the cases together: pressing a key makes no pause.
    EXPECT_TRUE(sleeps.empty());
}

}  // namespace
}  // namespace orvex::mcp
