#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace orvex::mcp {

// Reads one environment variable; nothing when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The process's own environment.
EnvironmentLookup processEnvironment();

// Who the server is talking to: whether the client's access token was found acceptable and the
// agent's name, which audit records and agent messages carry. Lives as long as the process and
// is shared by every server in it; each value has its own lock, held only to read or write it.
// Safe from any thread.
class MCPSessionState {
  public:
    static constexpr size_t kMinimumTokenLength = 16;
    static constexpr size_t kMaximumAgentNameLength = 64;

    explicit MCPSessionState(EnvironmentLookup environment = processEnvironment());

    bool authTokenAccepted() const;
    // Looks at ORVEX_MCP_TOKEN again and accepts it when it has at least 16 characters. Once
    // accepted the flag stays set. Returns the flag.
    bool checkToken();

    std::string agentName() const;
    bool agentNameLocked() const;
    // The client's own name from initialize; ignored when empty or when the name is locked.
    void adoptClientName(const std::string& name);
    // The agent named itself: the name replaces any other and is locked against initialize.
    void setAgentIdentity(const std::string& name);

  private:
    EnvironmentLookup environment_;

    mutable std::mutex tokenMutex_;
    bool authTokenAccepted_ = false;

    mutable std::mutex nameMutex_;
    std::string agentName_;
    bool agentNameLocked_ = false;
};

}  // namespace orvex::mcp
