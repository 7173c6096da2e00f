#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "base/Clock.h"

namespace orvex::mcp {

// send_agent_message and read_agent_messages: the agent message bus, one JSON-lines file per
// channel in the "agent-mail" folder of the support folder, shared by every MCP server process
// of the user. Each send reads the channel's last id and appends under a lock that other
// processes honour too (an advisory file lock), so ids stay unique across processes. Safe from
// any thread.
class AgentMailTool {
  public:
    static constexpr size_t kMaxChannels = 64;
    static constexpr size_t kMaxChannelNameLength = 64;
    static constexpr size_t kMaxBodyBytes = 64 * 1024;
    static constexpr int64_t kDefaultReadLimit = 50;
    static constexpr int64_t kMaxReadLimit = 200;

    // `agentName` gives the sender of a message that names none ("anonymous" when empty).
    AgentMailTool(std::filesystem::path supportFolder, const Clock& clock,
                  std::function<std::string()> agentName);

    nlohmann::json send(const nlohmann::json& arguments);
    nlohmann::json read(const nlohmann::json& arguments);

    const std::filesystem::path& folder() const { return folder_; }

  private:
    std::filesystem::path folder_;
    const Clock& clock_;
    std::function<std::string()> agentName_;
    std::mutex mutex_;
};

}  // namespace orvex::mcp
