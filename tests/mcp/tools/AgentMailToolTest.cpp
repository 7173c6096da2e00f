/*
 * Exercises the agent mail tool against a temporary home and a hand-driven clock: messages are
 * sent to named channels, then read back and compared. The tests cover numbering and incremental
 * reads, limits on channels and bodies, file permissions, and recovery from a partly written line.
 * Some look directly at the tool's folder, where each channel has a .jsonl file.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "mcp/server/tools/AgentMailTool.h"
#include "mcp/tools/ToolTestSupport.h"
#include "support/TemporaryHome.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;
using testing::failureOf;
using testing::resultJson;

// Members are initialised in declaration order, so home and clock must stay above the tool built
// from them. The tool gets the agent name through a callback that reads the member, so a test can
// change it after construction.
class AgentMailToolTest : public ::testing::Test {
  protected:
    orvex::testing::TemporaryHome home;
    ManualClock clock;
    std::string agent = "planner";
    AgentMailTool tool{home / "OrvexPro", clock, [this] { return agent; }};

    // Takes extra by value because it is filled in here; a channel or body already in it is
    // overwritten.
    json send(const std::string& channel, const std::string& body, json extra = json::object()) {
        extra["channel"] = channel;
        extra["body"] = body;
        return tool.send(extra);
    }
};

TEST_F(AgentMailToolTest, MessagesGetRisingIdsAndAreReadIncrementally) {
    EXPECT_EQ(failureOf(send("build", "first")), "(success) Sent message #1 to channel 'build'");
    clock.advance(std::chrono::seconds(2));
    // An explicit sender takes precedence over the agent name, which is still "planner".
    EXPECT_EQ(failureOf(send("build", "second", {{"from", "tester"}})),
              "(success) Sent message #2 to channel 'build'");

    const json all = resultJson(tool.read({{"channel", "build"}}));
    EXPECT_EQ(all["count"], 2);
    EXPECT_EQ(all["latest_id"], 2);
    EXPECT_EQ(all["messages"][0]["from"], "planner");
    EXPECT_EQ(all["messages"][0]["ts"], "2026-01-01T00:00:00.000Z");
    EXPECT_EQ(all["messages"][1]["from"], "tester");
    EXPECT_EQ(all["messages"][1]["body"], "second");

    // The bound is exclusive: message 2 is not returned again. latest_id stays 2 even with no
    // messages, so a reader can pass it on as its next since_id.
    const json none = resultJson(tool.read({{"channel", "build"}, {"since_id", 2}}));
    EXPECT_EQ(none["count"], 0);
    EXPECT_EQ(none["latest_id"], 2);
}

TEST_F(AgentMailToolTest, TheLimitKeepsTheNewestMessages) {
    for (int index = 1; index <= 5; ++index) {
        send("log", "m" + std::to_string(index));
    }
    // Of m1 to m5 a limit of 2 leaves m4 and m5, still oldest first.
    const json reply = resultJson(tool.read({{"channel", "log"}, {"limit", 2}}));
    ASSERT_EQ(reply["count"], 2);
    EXPECT_EQ(reply["messages"][0]["body"], "m4");
    EXPECT_EQ(reply["messages"][1]["body"], "m5");
}

TEST_F(AgentMailToolTest, SenderDefaultsToAnonymousWithoutAnAgentName) {
    agent.clear();
    send("c", "hello");
    EXPECT_EQ(resultJson(tool.read({{"channel", "c"}}))["messages"][0]["from"], "anonymous");
}

TEST_F(AgentMailToolTest, BadChannelsAndBodiesAreRefusedAndNothingIsWritten) {
    const std::string channelError =
        "INVALID_ARGS: Required: channel (alphanumeric, dash, underscore; max 64 chars)";
    struct Case {
        json arguments;
        std::string expected;
    };
    // The sizes sit one past each limit: 65 characters against 64, and 65537 bytes against 65536.
    // The failure text is cut to 80 characters so that the large body does not flood the output.
    for (const Case& c : std::vector<Case>{
             {{{"channel", "with space"}, {"body", "x"}}, channelError},
             {{{"channel", ""}, {"body", "x"}}, channelError},
             {{{"channel", std::string(65, 'a')}, {"body", "x"}}, channelError},
             {{{"channel", "../escape"}, {"body", "x"}}, channelError},
             {{{"body", "x"}}, channelError},
             {{{"channel", "ok"}}, "INVALID_ARGS: Required: body (non-empty message text)"},
             {{{"channel", "ok"}, {"body", ""}},
              "INVALID_ARGS: Required: body (non-empty message text)"},
             {{{"channel", "ok"}, {"body", std::string(64 * 1024 + 1, 'b')}},
              "INVALID_ARGS: body too large (max 64 KB)"},
         }) {
        EXPECT_EQ(failureOf(tool.send(c.arguments)), c.expected)
            << c.arguments.dump().substr(0, 80);
    }
    // Must come before the accepted send, which creates this file. That send uses exactly 65536
    // bytes and gets id 1, so the refused ones used up no number.
    EXPECT_FALSE(std::filesystem::exists(tool.folder() / "ok.jsonl"));
    EXPECT_EQ(failureOf(send("ok", std::string(64 * 1024, 'b'))),
              "(success) Sent message #1 to channel 'ok'");
}

TEST_F(AgentMailToolTest, TheSixtyFifthChannelIsRefused) {
    for (int index = 0; index < 64; ++index) {
        ASSERT_FALSE(MCPToolResult::isError(send("c" + std::to_string(index), "x")));
    }
    EXPECT_EQ(failureOf(send("c64", "x")),
              "TOOL_FAILED: Too many channels (max 64). Reuse an existing channel "
              "(read_agent_messages with no channel lists them).");
    // Existing channels still take messages.
    EXPECT_EQ(failureOf(send("c3", "y")), "(success) Sent message #2 to channel 'c3'");
    // Without a channel the read lists channels, and 64 shows that the refused c64 left none
    // behind.
    const json listed = resultJson(tool.read(json::object()));
    EXPECT_EQ(listed["count"], 64);
    EXPECT_EQ(listed["note"], "Pass channel to read its messages.");
}

TEST_F(AgentMailToolTest, FilesAreTheOwnersAlone) {
    send("private", "x");
    struct stat info {};
    ASSERT_EQ(::stat(tool.folder().c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((tool.folder() / "private.jsonl").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AgentMailToolTest, ALineLeftHalfWrittenLosesNeitherItsNeighbours) {
    send("torn", "one");
    {
        // The scope closes the stream, so the fragment is on disk before the next send. It has
        // neither a closing brace nor a line feed.
        std::ofstream file(tool.folder() / "torn.jsonl", std::ios::app);
        file << R"({"id": 2, "body": "cut sh)";
    }
    // The fragment's own id 2 does not count, so the new message takes 2. It must also not be
    // joined to the fragment, or "three" would be unreadable and the count would be 1.
    EXPECT_EQ(failureOf(send("torn", "three")), "(success) Sent message #2 to channel 'torn'");
    const json reply = resultJson(tool.read({{"channel", "torn"}}));
    ASSERT_EQ(reply["count"], 2);
    EXPECT_EQ(reply["messages"][1]["body"], "three");
}

}  // namespace
}  // namespace orvex::mcp
