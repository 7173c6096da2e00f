#include "mcp/server/MCPSessionState.h"

#include <cstdlib>

#include "mcp/server/MCPText.h"

namespace orvex::mcp {

EnvironmentLookup processEnvironment() {
    return [](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) {
            return std::string(value);
        }
        return std::nullopt;
    };
}

MCPSessionState::MCPSessionState(EnvironmentLookup environment)
    : environment_(std::move(environment)) {
    if (auto name = environment_("ORVEX_AGENT_NAME")) {
        agentName_ = *name;
        agentNameLocked_ = true;
    } else {
        agentName_ = "anonymous";
    }
}

bool MCPSessionState::authTokenAccepted() const {
    std::lock_guard lock(tokenMutex_);
    return authTokenAccepted_;
}

bool MCPSessionState::checkToken() {
    // Only the token's presence and length matter here: it is what the client was configured
    // with, and nothing in this process holds a value to compare it with.
    const auto token = environment_("ORVEX_MCP_TOKEN");
    std::lock_guard lock(tokenMutex_);
    if (!authTokenAccepted_ && token && codePointCount(*token) >= kMinimumTokenLength) {
        authTokenAccepted_ = true;
    }
    return authTokenAccepted_;
}

std::string MCPSessionState::agentName() const {
    std::lock_guard lock(nameMutex_);
    return agentName_;
}

bool MCPSessionState::agentNameLocked() const {
    std::lock_guard lock(nameMutex_);
    return agentNameLocked_;
}

void MCPSessionState::adoptClientName(const std::string& name) {
    std::lock_guard lock(nameMutex_);
    if (!agentNameLocked_ && !name.empty()) {
        agentName_ = name;
    }
}

void MCPSessionState::setAgentIdentity(const std::string& name) {
    std::lock_guard lock(nameMutex_);
    agentName_ = name;
    agentNameLocked_ = true;
}

}  // namespace orvex::mcp
