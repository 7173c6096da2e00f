#include <gtest/gtest.h>

#include "mcp/server/tools/ShellSessionTool.h"
#include "mcp/tools/ToolTestSupport.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

// Sessions on real pseudo-terminals with /bin/sh. Reads that wait do so for the terminal, which
// the kernel feeds, so they use the real clock, bounded by the tool's own read limit.
class ShellSessionToolTest : public ::testing::Test {
  protected:
    orvex::testing::TemporaryHome home;
    ShellSessionTool tool{SystemClock::instance(), "/bin/sh"};

    json call(json arguments) { return tool.handle(arguments); }
    json start(const std::string& name, json extra = json::object()) {
        extra["action"] = "start";
        extra["session"] = name;
        extra["cwd"] = home.root().string();
        return call(extra);
    }
    // Reads from `cursor` until the output holds `text` (or the session exits); returns the
    // output read and moves `cursor` on.
    std::string readUntil(const std::string& name, const std::string& text, uint64_t& cursor) {
        std::string output;
        for (int attempt = 0; attempt < 100 && output.find(text) == std::string::npos; ++attempt) {
            const json reply = resultJson(call({{"action", "read"},
                                                {"session", name},
                                                {"since_cursor", cursor},
                                                {"timeout_s", 0.2}}));
            output += reply["output"].get<std::string>();
            cursor = reply["cursor"];
            if (reply.contains("exit_code")) {
                break;
            }
        }
        return output;
    }
};

TEST_F(ShellSessionToolTest, StartSendReadKeepStateBetweenCalls) {
    const json started = resultJson(start("dev", {{"command", "X=kept"}}));
    EXPECT_EQ(started["session"], "dev");
    EXPECT_GT(started["pid"].get<int>(), 1);

    const json sent =
        resultJson(call({{"action", "send"}, {"session", "dev"}, {"input", "echo value=$X"}}));
    EXPECT_EQ(sent["sent_bytes"], 14);  // with the newline
    uint64_t cursor = 0;
    EXPECT_NE(readUntil("dev", "value=kept", cursor).find("value=kept"), std::string::npos);

    // Without a name, the only session is meant.
    resultJson(call({{"action", "send"}, {"input", "pwd"}}));
    EXPECT_NE(readUntil("dev", home.root().string(), cursor).find(home.root().string()),
              std::string::npos);

    const json listed = resultJson(call({{"action", "list"}}));
    EXPECT_EQ(listed["count"], 1);
    EXPECT_EQ(listed["sessions"][0]["running"], true);
    EXPECT_EQ(listed["sessions"][0]["cursor"], cursor);
}

TEST_F(ShellSessionToolTest, TheTerminalHasTheSizeAskedFor) {
    resultJson(start("sized", {{"rows", 40}, {"cols", 132}, {"command", "stty size"}}));
    uint64_t cursor = 0;
    EXPECT_NE(readUntil("sized", "40 132", cursor).find("40 132"), std::string::npos);
}

TEST_F(ShellSessionToolTest, TheChildEnvironmentHasNoTokenAndADumbTerminal) {
    setenv("ORVEX_MCP_TOKEN", "0123456789abcdef", 1);
    resultJson(start("env", {{"command", "echo token=${ORVEX_MCP_TOKEN:-none} term=$TERM"}}));
    uint64_t cursor = 0;
    EXPECT_NE(readUntil("env", "token=none term=dumb", cursor).find("token=none term=dumb"),
              std::string::npos);
    unsetenv("ORVEX_MCP_TOKEN");
}

TEST_F(ShellSessionToolTest, ArgumentMistakesAreExplained) {
    struct Case {
        json arguments;
        std::string expected;
    };
    for (const Case& c : std::vector<Case>{
             {{{"action", "resume"}},
              "INVALID_ARGS: action must be one of: start, send, read, kill, list"},
             {{{"action", "read"}},
              "INVALID_ARGS: Pass 'session' explicitly (required when 0 or 2+ sessions exist), or "
              "start one with action='start'."},
             {{{"action", "kill"}, {"session", "nope"}},
              "INVALID_ARGS: Session not found or exited. Known sessions: []"},
             {{{"action", "start"}, {"shell", "/usr/bin/python3"}},
              "INVALID_ARGS: shell must be an absolute path to an interpreter listed in "
              "/etc/shells (e.g. /bin/zsh, /bin/bash, /bin/sh); got '/usr/bin/python3'"},
             {{{"action", "start"}, {"cwd", "/nonexistent/folder"}},
              "TOOL_FAILED: Failed to start shell: No such file or directory"},
             {{{"action", "start"}, {"session", "bad name"}},
              "INVALID_ARGS: session must be 1 to 64 letters, digits, dashes or underscores"},
         }) {
        EXPECT_EQ(failureOf(call(c.arguments)), c.expected) << c.arguments.dump();
    }
    resultJson(start("one"));
    EXPECT_EQ(failureOf(call({{"action", "send"}, {"session", "one"}})),
              "INVALID_ARGS: Required: input (text to send to the session)");
    const int pid = resultJson(call({{"action", "list"}}))["sessions"][0]["pid"];
    EXPECT_EQ(failureOf(start("one")), "TOOL_FAILED: Session 'one' already running (pid " +
                                           std::to_string(pid) +
                                           "). Use send/read, or kill it first.");
    EXPECT_EQ(failureOf(call({{"action", "kill"}, {"session", "two"}})),
              "INVALID_ARGS: Session not found or exited. Known sessions: [one]");
}

TEST_F(ShellSessionToolTest, ANinthLiveSessionIsRefusedUntilOneIsKilledAndRead) {
    for (int index = 0; index < 8; ++index) {
        resultJson(start("s" + std::to_string(index)));
    }
    EXPECT_EQ(failureOf(start("s8")),
              "TOOL_FAILED: Too many live sessions (max 8). Kill one first (action='kill').");

    const json killed =
        resultJson(call({{"action", "kill"}, {"session", "s0"}, {"signal", "KILL"}}));
    EXPECT_EQ(killed["signal"], "KILL");
    uint64_t cursor = 0;
    readUntil("s0", "\x01never", cursor);  // reads past the exit
    EXPECT_EQ(
        failureOf(call({{"action", "read"}, {"session", "s0"}})),
        "INVALID_ARGS: Session not found or exited. Known sessions: [s1, s2, s3, s4, s5, s6, s7]");
    EXPECT_EQ(resultJson(start("s8"))["session"], "s8");
}

TEST_F(ShellSessionToolTest, AReadPastTheExitReportsTheCodeAndReapsTheSession) {
    resultJson(start("short", {{"command", "echo bye; exit 7"}}));
    json reply;
    std::string output;
    for (int attempt = 0; attempt < 100; ++attempt) {
        reply = resultJson(call(
            {{"action", "read"}, {"session", "short"}, {"since_cursor", 0}, {"timeout_s", 0.2}}));
        if (reply.contains("exit_code")) {
            break;
        }
    }
    EXPECT_EQ(reply["exit_code"], 7);
    EXPECT_NE(reply["output"].get<std::string>().find("bye"), std::string::npos);
    EXPECT_EQ(resultJson(call({{"action", "list"}}))["count"], 0);
}

TEST_F(ShellSessionToolTest, OutputBeyondTheBufferIsDroppedFromTheFrontAndReadsAreCapped) {
    resultJson(
        start("big", {{"command", "head -c 700000 /dev/zero | tr '\\0' a; echo; echo END"}}));
    // Wait for the end of the output without consuming it.
    uint64_t end = 0;
    for (int attempt = 0; attempt < 200 && end < 700000; ++attempt) {
        end = resultJson(call({{"action", "list"}}))["sessions"][0]["cursor"];
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    uint64_t cursor = 0;
    readUntil("big", "END", cursor);  // settles the cursor at the end
    const json first =
        resultJson(call({{"action", "read"}, {"session", "big"}, {"since_cursor", 0}}));
    EXPECT_EQ(first["dropped_bytes"], cursor - ShellSessionTool::kMaxBufferBytes);
    EXPECT_EQ(first["output"].get<std::string>().size(), ShellSessionTool::kMaxReadBytes);
    EXPECT_EQ(first["more"], true);
    EXPECT_EQ(first["cursor"],
              first["dropped_bytes"].get<uint64_t>() + ShellSessionTool::kMaxReadBytes);
}

TEST_F(ShellSessionToolTest, KillEndsTheSessionsProcessGroup) {
    const json started = resultJson(start("job", {{"command", "sleep 300"}}));
    const int shellPid = started["pid"];
    resultJson(call({{"action", "kill"}, {"session", "job"}}));
    EXPECT_TRUE(testing::processEnds(shellPid));
}

TEST_F(ShellSessionToolTest, TerminateAllLeavesNoProcessOfAnySession) {
    resultJson(start("bg", {{"command", "sleep 300 & echo child=$!."}}));
    // The terminal echoes the command line too; the pid is the "child=" followed by digits.
    uint64_t cursor = 0;
    std::string output;
    size_t at = std::string::npos;
    for (int attempt = 0; attempt < 50 && at == std::string::npos; ++attempt) {
        output += readUntil("bg", ".", cursor);
        for (size_t found = output.find("child="); found != std::string::npos;
             found = output.find("child=", found + 1)) {
            if (std::isdigit(static_cast<unsigned char>(output[found + 6])) != 0 &&
                output.find('.', found) != std::string::npos) {
                at = found + 6;
            }
        }
    }
    ASSERT_NE(at, std::string::npos) << output;
    const pid_t child = std::stoi(output.substr(at));
    const int shellPid = resultJson(call({{"action", "list"}}))["sessions"][0]["pid"];
    tool.terminateAll();
    EXPECT_TRUE(testing::processEnds(shellPid));
    EXPECT_TRUE(testing::processEnds(child));
}

// Exited sessions nobody reads expire on the tool's clock.
TEST(ShellSessionExpiryTest, AnUnreadExitedSessionGoesAfterTenMinutes) {
    orvex::testing::TemporaryHome home;
    ManualClock clock;
    ShellSessionTool tool{clock, "/bin/sh"};
    resultJson(tool.handle({{"action", "start"},
                            {"session", "quick"},
                            {"cwd", home.root().string()},
                            {"command", "exit 0"}}));
    // The exit itself comes from the kernel; wait for it without reading the output.
    json listed;
    for (int attempt = 0; attempt < 500; ++attempt) {
        listed = resultJson(tool.handle({{"action", "list"}}));
        if (!listed["sessions"][0]["running"].get<bool>()) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(listed["sessions"][0]["running"].get<bool>());

    clock.advance(std::chrono::seconds(600));
    EXPECT_EQ(resultJson(tool.handle({{"action", "list"}}))["count"], 1);
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(resultJson(tool.handle({{"action", "list"}}))["count"], 0);
}

}  // namespace
}  // namespace orvex::mcp
