#include "coach/agent/CoachToolExecutorRunner.h"

#include "mcp/server/MCPSessionState.h"
#include "mcp/server/MCPToolExecutor.h"

namespace orvex {

std::shared_ptr<mcp::MCPToolExecutor> makeCoachToolExecutor(mcp::MCPServerEnvironment environment) {
    // A session of its own: the process's session belongs to whatever server the process runs,
    // and the coach must not rename that server's agent.
    auto session = std::make_shared<mcp::MCPSessionState>();
    session->setAgentIdentity(CoachMCPClient::agentName);
    environment.session = std::move(session);
    return std::make_shared<mcp::MCPToolExecutor>(std::move(environment));
}

CoachToolRunner coachToolRunner(std::shared_ptr<mcp::MCPToolExecutor> executor) {
    return
        [executor = std::move(executor)](const std::string& tool, const nlohmann::json& arguments,
                                         const std::set<std::string>& allowed) {
            mcp::MCPToolCallResult result = executor->callTool(tool, arguments, allowed);
            return CoachToolOutcome{std::move(result.text), result.isError, std::move(result.code)};
        };
}

}  // namespace orvex
