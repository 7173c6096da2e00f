#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"

namespace orvex::testing {

// `orvex mcp` in a temporary home whose policy lets every tool run without asking, spoken to
// over its standard input and output as an MCP client would. `environment` adds to or replaces
// the home's variables (a display, a session bus).
class MCPToolServer {
  public:
    MCPToolServer(const std::string& binary, const TemporaryHome& home, const std::string& agent,
                  const std::map<std::string, std::string>& environment = {}) {
        const auto support = home / "data" / "OrvexPro";
        std::filesystem::create_directories(support);
        std::ofstream(support / "mcp-policy.json")
            << R"({"globalLevel": "permissive", "tools": {}})";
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
        process_.emplace(binary, std::vector<std::string>{"mcp"}, variables, false);
    }

    // The result of one tools/call.
    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments) {
        process_->writeToStdin(
            nlohmann::json{{"jsonrpc", "2.0"},
                           {"id", ++lastId_},
                           {"method", "tools/call"},
                           {"params", {{"name", tool}, {"arguments", arguments}}}}
                .dump() +
            "\n");
        const auto line = process_->readStdoutLine();
        if (!line) {
            ADD_FAILURE() << "no answer to " << tool;
            return nlohmann::json();
        }
        return nlohmann::json::parse(*line)["result"];
    }
    // The JSON a successful result carries as its text.
    nlohmann::json callForJson(const std::string& tool, const nlohmann::json& arguments) {
        const nlohmann::json result = call(tool, arguments);
        EXPECT_FALSE(result.value("isError", false)) << result.dump();
        return nlohmann::json::parse(result["content"][0]["text"].get<std::string>());
    }
    std::string callForText(const std::string& tool, const nlohmann::json& arguments) {
        return call(tool, arguments)["content"][0]["text"];
    }

    int finish() {
        process_->closeStdin();
        while (process_->readStdoutLine()) {
        }
        return process_->wait();
    }

    PipedProcess& process() { return *process_; }

  private:
    std::optional<PipedProcess> process_;
    int lastId_ = 0;
};

}  // namespace orvex::testing
