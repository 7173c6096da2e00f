#pragma once

#include <sys/types.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "base/ProcessSupport.h"
#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp::testing {

// The JSON a successful tool result carries as its text.
inline nlohmann::json resultJson(const nlohmann::json& result) {
    return nlohmann::json::parse(MCPToolResult::firstText(result));
}

// "CODE: message" of a failure, for compact expectations.
inline std::string failureOf(const nlohmann::json& result) {
    if (!MCPToolResult::isError(result)) {
        return "(success) " + MCPToolResult::firstText(result);
    }
    const std::string text = MCPToolResult::firstText(result);
    const std::string prefix = "Error [" + result.value("code", std::string()) + "]: ";
    return result.value("code", std::string()) + ": " +
           (text.starts_with(prefix) ? text.substr(prefix.size()) : text);
}

// True once `pid` is gone or a zombie nobody has reaped yet: either way it runs no more. The
// kernel ends processes on its own time, so this waits for it, bounded.
inline bool processEnds(pid_t pid, std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        const auto state = ProcessSupport::processStateLetter(pid);
        if (!state || *state == 'Z' || *state == 'X') {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

}  // namespace orvex::mcp::testing
