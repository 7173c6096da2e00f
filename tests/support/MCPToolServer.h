#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "support/MCPServerProcess.h"

namespace orvex::testing {

// The server process with the checks tests make of each answer.
class MCPToolServer : public MCPServerProcess {
  public:
    using MCPServerProcess::MCPServerProcess;

    // The result of one tools/call.
    nlohmann::json call(const std::string& tool, const nlohmann::json& arguments) {
        nlohmann::json result = callTool(tool, arguments);
        if (result.is_null()) {
            ADD_FAILURE() << "no answer to " << tool;
        }
        return result;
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
};

}  // namespace orvex::testing
