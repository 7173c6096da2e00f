#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "mcp/server/MCPServer.h"

namespace orvex::mcp {

// A tool result as in-process callers see it.
struct MCPToolCallResult {
    std::optional<std::string> text;  // the text of the first content item, when it has one
    bool isError = false;
    std::optional<std::string> code;
    nlohmann::json raw;  // the whole result object

    static MCPToolCallResult from(nlohmann::json result);
};

// Runs tools from inside the process (the coach agent) through the same path as tools/call:
// policy, rate limit, audit and dispatch. It has a server of its own with its own tools and
// queues but no reader. callTool() runs on the caller's thread, never on the scheduler, and is
// safe from any thread.
class MCPToolExecutor {
  public:
    explicit MCPToolExecutor(MCPServerEnvironment environment = MCPServerEnvironment::forProcess());

    // With `allowedTools`, a tool outside the set is refused before policy or approval is
    // consulted, and leaves no audit record.
    MCPToolCallResult callTool(
        const std::string& name, const nlohmann::json& arguments,
        const std::optional<std::set<std::string>>& allowedTools = std::nullopt);

    MCPServer& server() { return *server_; }

  private:
    std::shared_ptr<MCPServer> server_;
};

}  // namespace orvex::mcp
