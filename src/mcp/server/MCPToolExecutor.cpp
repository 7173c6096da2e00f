#include "mcp/server/MCPToolExecutor.h"

#include "mcp/server/MCPToolResult.h"

namespace orvex::mcp {

MCPToolCallResult MCPToolCallResult::from(nlohmann::json result) {
    MCPToolCallResult converted;
    if (result.is_object()) {
        if (const auto content = result.find("content"); content != result.end() &&
                                                         content->is_array() && !content->empty() &&
                                                         content->front().is_object()) {
            const auto& first = content->front();
            if (const auto text = first.find("text"); text != first.end() && text->is_string()) {
                converted.text = text->get<std::string>();
            }
        }
        converted.isError = MCPToolResult::isError(result);
        if (const auto code = result.find("code"); code != result.end() && code->is_string()) {
            converted.code = code->get<std::string>();
        }
    }
    converted.raw = std::move(result);
    return converted;
}

MCPToolExecutor::MCPToolExecutor(MCPServerEnvironment environment)
    : server_(MCPServer::create(std::move(environment))) {}

MCPToolCallResult MCPToolExecutor::callTool(const std::string& name,
                                            const nlohmann::json& arguments,
                                            const std::optional<std::set<std::string>>& allowed) {
    if (allowed && !allowed->contains(name)) {
        return MCPToolCallResult::from(MCPToolResult::failure(
            "POLICY_DENIED", "Tool '" + name + "' is not allowed for this caller"));
    }
    return MCPToolCallResult::from(
        server_->callTool(name, arguments.is_object() ? arguments : nlohmann::json::object()));
}

}  // namespace orvex::mcp
