#include "coach/agent/CoachMCPClient.h"

#include "coach/agent/CoachAgentTraceRecorder.h"
#include "mcp/protocol/MCPToolTable.h"

namespace orvex {

CoachMCPClient::ClientError CoachMCPClient::ClientError::toolNotAllowed(const std::string& name) {
    return ClientError(Kind::toolNotAllowed, name, std::nullopt,
                       "Dor Arida Agent cannot call '" + name + "'.");
}

CoachMCPClient::ClientError CoachMCPClient::ClientError::emptyResponse(const std::string& name) {
    return ClientError(Kind::emptyResponse, name, std::nullopt,
                       "Tool '" + name + "' returned no text.");
}

CoachMCPClient::ClientError CoachMCPClient::ClientError::toolFailed(
    const std::string& message, const std::optional<std::string>& code) {
    return ClientError(
        Kind::toolFailed, message, code,
        code ? "Tool failed [" + *code + "]: " + message : "Tool failed: " + message);
}

const std::set<std::string>& CoachMCPClient::readOnlyTools() {
    static const std::set<std::string> tools =
        mcp::MCPToolTable::namesWith<std::set<std::string>>(mcp::MCPToolTable::coachLooks);
    return tools;
}

const std::set<std::string>& CoachMCPClient::actuationTools() {
    static const std::set<std::string> tools =
        mcp::MCPToolTable::namesWith<std::set<std::string>>(mcp::MCPToolTable::coachActs);
    return tools;
}

CoachMCPClient::CoachMCPClient(CoachToolRunner runner, CoachAgentTraceRecorder& recorder,
                               Clock& clock)
    : runner_(std::move(runner)), recorder_(recorder), clock_(clock) {}

CoachMCPClient::ToolResponse CoachMCPClient::call(const std::string& tool,
                                                  const nlohmann::json& arguments) {
    ToolResponse response = run(tool, arguments, readOnlyTools());
    CoachAgentTraceStep step;
    step.timestamp = clock_.wallNow();
    step.kind = CoachAgentTraceStep::Kind::peek;
    step.summary = "Peeked with " + tool;
    step.toolName = tool;
    if (arguments.is_object()) {
        if (const auto app = arguments.find("app_name");
            app != arguments.end() && app->is_string()) {
            step.appName = app->get<std::string>();
        }
    }
    recorder_.record(std::move(step));
    return response;
}

CoachMCPClient::ToolResponse CoachMCPClient::callActuation(const std::string& tool,
                                                           const nlohmann::json& arguments) {
    return run(tool, arguments, actuationTools());
}

CoachMCPClient::ToolResponse CoachMCPClient::run(const std::string& tool,
                                                 const nlohmann::json& arguments,
                                                 const std::set<std::string>& allowed) {
    if (!allowed.contains(tool)) {
        throw ClientError::toolNotAllowed(tool);
    }
    const CoachToolOutcome outcome =
        runner_(tool, arguments.is_object() ? arguments : nlohmann::json::object(), allowed);
    if (outcome.isError) {
        throw ClientError::toolFailed(outcome.text.value_or(""), outcome.code);
    }
    if (!outcome.text || outcome.text->empty()) {
        throw ClientError::emptyResponse(tool);
    }
    return ToolResponse{tool, *outcome.text, false, outcome.code};
}

}  // namespace orvex
