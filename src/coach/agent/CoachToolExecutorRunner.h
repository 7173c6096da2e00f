#pragma once

#include <memory>

#include "coach/agent/CoachMCPClient.h"
#include "mcp/server/MCPServer.h"

namespace orvex::mcp {
class MCPToolExecutor;
}

namespace orvex {

// The in-process tool executor the coach's agent calls through, with the agent's own session
// named "orvex-coach", so that policy, audit records and agent messages name the coach.
std::shared_ptr<mcp::MCPToolExecutor> makeCoachToolExecutor(mcp::MCPServerEnvironment environment);

// Runs each call on `executor`, restricted to the set the agent's client allows.
CoachToolRunner coachToolRunner(std::shared_ptr<mcp::MCPToolExecutor> executor);

}  // namespace orvex
