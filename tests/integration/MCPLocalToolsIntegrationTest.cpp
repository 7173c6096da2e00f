/*
 * Runs the server's messaging and shell tools, which need no desktop, as real processes in a
 * temporary home. The tests check what crosses process borders: messages passed between two
 * servers, the environment and exit code of a shell command, and the end of a session's processes
 * once their server finishes.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/MCPToolServer.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

// `orvex mcp` in a temporary home whose policy lets every tool run without asking.
class ToolServer : public testing::MCPToolServer {
  public:
    ToolServer(const testing::TemporaryHome& home, const std::string& agent)
        : MCPToolServer(ORVEX_BINARY, home, agent) {}
};

// True once the process is gone or a zombie: it runs no more. The kernel ends processes on its
// own time, so this waits, bounded.
bool processEnds(int pid) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < until) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        if (!stat || !std::getline(stat, text)) {
            return true;
        }
        // The state letter follows the parenthesised process name, which may itself contain a
        // parenthesis, so the last one is searched for. In "57 (sleep) Z 1" it is at index 9 and
        // the state at 11.
        const auto close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size() &&
            (text[close + 2] == 'Z' || text[close + 2] == 'X')) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

TEST(MCPLocalToolsIntegrationTest, TwoServersExchangeAgentMessages) {
    testing::TemporaryHome home;
    // Both servers share one home, which is what lets them see the same channel; message numbers
    // run on across senders.
    ToolServer alpha(home, "alpha");
    ToolServer beta(home, "beta");

    EXPECT_EQ(
        alpha.callForText("send_agent_message", {{"channel", "team"}, {"body", "plan ready"}}),
        "Sent message #1 to channel 'team'");
    const json seen = beta.callForJson("read_agent_messages", {{"channel", "team"}});
    ASSERT_EQ(seen["count"], 1);
    EXPECT_EQ(seen["messages"][0]["from"], "alpha");
    EXPECT_EQ(seen["messages"][0]["body"], "plan ready");

    EXPECT_EQ(beta.callForText("send_agent_message", {{"channel", "team"}, {"body", "on it"}}),
              "Sent message #2 to channel 'team'");
    // `since_id` excludes message 1 itself, so only beta's answer is left.
    const json reply =
        alpha.callForJson("read_agent_messages", {{"channel", "team"}, {"since_id", 1}});
    ASSERT_EQ(reply["count"], 1);
    EXPECT_EQ(reply["messages"][0]["from"], "beta");
    EXPECT_EQ(reply["latest_id"], 2);
    EXPECT_EQ(alpha.finish(), 0);
    EXPECT_EQ(beta.finish(), 0);
}

TEST(MCPLocalToolsIntegrationTest, RunShellHidesTheServersToken) {
    testing::TemporaryHome home;
    ToolServer server(home, "agent");
    // The shell prints "none" if the variable is unset or empty. The exit code 4 must come back as
    // data in the reply.
    const json reply =
        server.callForJson("run_shell", {{"command", "echo ${ORVEX_MCP_TOKEN:-none}; exit 4"}});
    EXPECT_EQ(reply["stdout"], "none\n");
    EXPECT_EQ(reply["exit_code"], 4);
    EXPECT_EQ(server.finish(), 0);
}

TEST(MCPLocalToolsIntegrationTest, NoSessionProcessOutlivesTheServer) {
    testing::TemporaryHome home;
    ToolServer server(home, "agent");
    // `$!` is the pid of the background sleep, and the dot marks where its digits end. The sleep
    // far outlasts the checks below, so it cannot end by itself in time.
    const json started = server.callForJson(
        "shell_session",
        {{"action", "start"}, {"shell", "/bin/sh"}, {"command", "sleep 300 & echo child=$!."}});
    const int shellPid = started["pid"];
    // The terminal echoes the command line too; the pid is the "child=" followed by digits.
    std::string output;
    int child = 0;
    uint64_t cursor = 0;
    for (int attempt = 0; attempt < 50 && child == 0; ++attempt) {
        const json read = server.callForJson(
            "shell_session", {{"action", "read"}, {"since_cursor", cursor}, {"timeout_s", 0.2}});
        output += read["output"].get<std::string>();
        cursor = read["cursor"];
        for (size_t at = output.find("child="); at != std::string::npos;
             at = output.find("child=", at + 1)) {
            // In the echoed command "child=" is followed by "$", so it is passed over. Waiting for
            // the dot keeps a pid split between two reads from being taken too short: "child=43"
            // is left until "child=4321." is complete.
            if (std::isdigit(static_cast<unsigned char>(output[at + 6])) != 0 &&
                output.find('.', at) != std::string::npos) {
                child = std::stoi(output.substr(at + 6));
            }
        }
    }
    // Still 0 if the pid never showed up; the collected output then explains why.
    ASSERT_GT(child, 1) << output;
    EXPECT_EQ(server.finish(), 0);
    EXPECT_TRUE(processEnds(shellPid));
    EXPECT_TRUE(processEnds(child));
}

}  // namespace
}  // namespace orvex
