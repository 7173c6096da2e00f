#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// `orvex mcp` in a temporary home whose policy lets every tool run without asking, spoken to over
// its standard input and output as an MCP client would. Tests and benchmarks share it;
// `environment` adds to or replaces the home's variables (a display, a session bus).
class MCPServerProcess {
  public:
    static constexpr const char* kPermissivePolicy =
        R"({"globalLevel": "permissive", "tools": {}})";
    // Also exempts the tools from the rate limit, so that a run of calls measures only them.
    static constexpr const char* kUnlimitedPolicy =
        R"({"globalLevel": "permissive", "tools": {}, "exemptAlwaysFromRateLimit": true})";

    MCPServerProcess(const std::string& binary, const TemporaryHome& home, const std::string& agent,
                     const std::map<std::string, std::string>& environment = {},
                     const std::string& policy = kPermissivePolicy) {
        const auto support = home / "data" / "OrvexPro";
        std::filesystem::create_directories(support);
        std::ofstream(support / "mcp-policy.json") << policy;
        std::map<std::string, std::string> variables{
            {"HOME", home.root().string()},
            {"XDG_DATA_HOME", (home / "data").string()},
            {"XDG_STATE_HOME", (home / "state").string()},
            {"XDG_CONFIG_HOME", (home / "config").string()},
            {"ORVEX_MCP_TOKEN", "0123456789abcdef"},
            {"ORVEX_AGENT_NAME", agent}};
        for (const auto& [name, value] : environment) {
            variables[name] = value;
        }
        process_ = std::make_unique<PipedProcess>(binary, std::vector<std::string>{"mcp"},
                                                  variables, false);
    }

    ~MCPServerProcess() { finish(); }
    MCPServerProcess(const MCPServerProcess&) = delete;
    MCPServerProcess& operator=(const MCPServerProcess&) = delete;

    // Waits for the first answer, so that the process's start is behind the caller.
    void waitUntilAnswering() {
        process_->writeToStdin(R"({"jsonrpc":"2.0","id":0,"method":"ping"})"
                               "\n");
        process_->readStdoutLine();
    }

    // The result of one tools/call: null when no answer came.
    nlohmann::json callTool(const std::string& tool, const nlohmann::json& arguments) {
        process_->writeToStdin(
            nlohmann::json{{"jsonrpc", "2.0"},
                           {"id", ++lastId_},
                           {"method", "tools/call"},
                           {"params", {{"name", tool}, {"arguments", arguments}}}}
                .dump() +
            "\n");
        const auto line = process_->readStdoutLine();
        if (!line) {
            return nullptr;
        }
        return nlohmann::json::parse(*line).value("result", nlohmann::json());
    }

    // Ends the input and waits for the process: its exit status.
    int finish() {
        if (!finished_) {
            finished_ = true;
            process_->closeStdin();
            while (process_->readStdoutLine()) {
            }
            status_ = process_->wait();
        }
        return status_;
    }

    PipedProcess& process() { return *process_; }

  private:
    std::unique_ptr<PipedProcess> process_;
    int lastId_ = 0;
    bool finished_ = false;
    int status_ = 0;
};

}  // namespace orvex::testing
