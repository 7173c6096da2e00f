#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

// `orvex mcp` in a temporary home whose policy lets every tool run without asking.
class ToolServer {
  public:
    ToolServer(const testing::TemporaryHome& home, const std::string& agent) {
        const auto support = home / "data" / "OrvexPro";
        std::filesystem::create_directories(support);
        std::ofstream(support / "mcp-policy.json")
            << R"({"globalLevel": "permissive", "tools": {}})";
        process_.emplace(
            ORVEX_BINARY, std::vector<std::string>{"mcp"},
            std::map<std::string, std::string>{{"HOME", home.root().string()},
                                               {"XDG_DATA_HOME", (home / "data").string()},
                                               {"XDG_STATE_HOME", (home / "state").string()},
                                               {"XDG_CONFIG_HOME", (home / "config").string()},
                                               {"ORVEX_MCP_TOKEN", "0123456789abcdef"},
                                               {"ORVEX_AGENT_NAME", agent}},
            false);
    }

    // The result of one tools/call.
    json call(const std::string& tool, const json& arguments) {
        process_->writeToStdin(json{{"jsonrpc", "2.0"},
                                    {"id", ++lastId_},
                                    {"method", "tools/call"},
                                    {"params", {{"name", tool}, {"arguments", arguments}}}}
                                   .dump() +
                               "\n");
        const auto line = process_->readStdoutLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << tool;
            return json();
        }
        return json::parse(*line)["result"];
    }
    // The JSON a successful result carries as its text.
    json callForJson(const std::string& tool, const json& arguments) {
        const json result = call(tool, arguments);
        EXPECT_FALSE(result.value("isError", false)) << result.dump();
        return json::parse(result["content"][0]["text"].get<std::string>());
    }
    std::string callForText(const std::string& tool, const json& arguments) {
        return call(tool, arguments)["content"][0]["text"];
    }

    int finish() {
        process_->closeStdin();
        while (process_->readStdoutLine()) {
        }
        return process_->wait();
    }

  private:
    std::optional<testing::PipedProcess> process_;
    int lastId_ = 0;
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
    const json reply =
        server.callForJson("run_shell", {{"command", "echo ${ORVEX_MCP_TOKEN:-none}; exit 4"}});
    EXPECT_EQ(reply["stdout"], "none\n");
    EXPECT_EQ(reply["exit_code"], 4);
    EXPECT_EQ(server.finish(), 0);
}

TEST(MCPLocalToolsIntegrationTest, NoSessionProcessOutlivesTheServer) {
    testing::TemporaryHome home;
    ToolServer server(home, "agent");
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
            if (std::isdigit(static_cast<unsigned char>(output[at + 6])) != 0 &&
                output.find('.', at) != std::string::npos) {
                child = std::stoi(output.substr(at + 6));
            }
        }
    }
    ASSERT_GT(child, 1) << output;
    EXPECT_EQ(server.finish(), 0);
    EXPECT_TRUE(processEnds(shellPid));
    EXPECT_TRUE(processEnds(child));
}

}  // namespace
}  // namespace orvex
