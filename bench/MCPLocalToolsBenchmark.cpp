// The shell and agent-message tools as an agent meets them, through the real `orvex mcp` over
// its pipes: a run_shell of `true`, a shell session's write-then-read of an echo, and a
// send_agent_message followed by the read that fetches it. Each iteration is one complete
// exchange; the server runs in a temporary home whose policy lets the tools run unasked and
// exempt from the rate limit.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "support/MCPServerProcess.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;

struct Server {
    testing::TemporaryHome home;
    testing::MCPServerProcess server{
        ORVEX_BINARY, home, "benchmark", {}, testing::MCPServerProcess::kUnlimitedPolicy};

    Server() { server.waitUntilAnswering(); }
    // The text of the first content item of the call's result.
    std::string call(const std::string& tool, const json& arguments) {
        return server.callTool(tool, arguments)
            .value("/content/0/text"_json_pointer, std::string());
    }
};

void BM_RunShellTrue(benchmark::State& state) {
    Server server;
    for (auto _ : state) {
        const std::string text = server.call("run_shell", {{"command", "true"}});
        if (text.find("\"exit_code\": 0") == std::string::npos) {
            state.SkipWithError(text.c_str());
            break;
        }
    }
}
BENCHMARK(BM_RunShellTrue)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShellSessionEcho(benchmark::State& state) {
    Server server;
    server.call("shell_session", {{"action", "start"}, {"session", "bench"}, {"shell", "/bin/sh"}});
    uint64_t cursor = 0;
    int counter = 0;
    for (auto _ : state) {
        ++counter;
        // The shell prints the sum; the terminal's echo of the typed line does not hold it.
        const std::string expected = std::to_string(counter + 1000000) + "x";
        const json sent = json::parse(server.call(
            "shell_session", {{"action", "send"},
                              {"session", "bench"},
                              {"input", "echo $((" + std::to_string(counter) + "+1000000))x"}}));
        cursor = sent.value("cursor", cursor);
        std::string output;
        for (int reads = 0; reads < 100 && output.find(expected) == std::string::npos; ++reads) {
            const json read = json::parse(server.call("shell_session", {{"action", "read"},
                                                                        {"session", "bench"},
                                                                        {"since_cursor", cursor},
                                                                        {"timeout_s", 1}}));
            output += read.value("output", std::string());
            cursor = read.value("cursor", cursor);
        }
        if (output.find(expected) == std::string::npos) {
            state.SkipWithError("the echo never arrived");
            break;
        }
    }
}
BENCHMARK(BM_ShellSessionEcho)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AgentMessageSendAndRead(benchmark::State& state) {
    Server server;
    int64_t latest = 0;
    for (auto _ : state) {
        server.call("send_agent_message", {{"channel", "bench"}, {"body", "status: ok"}});
        const json read = json::parse(
            server.call("read_agent_messages", {{"channel", "bench"}, {"since_id", latest}}));
        if (read.value("count", 0) != 1) {
            state.SkipWithError("the message was not read back");
            break;
        }
        latest = read.value("latest_id", latest);
    }
    state.counters["channel_messages"] = static_cast<double>(latest);
}
BENCHMARK(BM_AgentMessageSendAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace orvex
