#pragma once

#include <string>
#include <vector>

#include "mcp/server/MCPBridgeGateway.h"

namespace orvex::mcp {

// The user's answer to one approval request, or the reason none could be had.
struct MCPApprovalResult {
    bool approved = false;
    std::string reason;
    std::string code;  // "OK" when approved
};

// Asks the user, through the running application, whether a tool at level "ask" may run.
// request() blocks the calling scheduler thread until the user answers or the exchange fails.
// Implementations are safe from any thread.
class MCPApprovalGateway {
  public:
    virtual ~MCPApprovalGateway() = default;
    virtual BridgeStatus status() = 0;
    // `summary` says in one line what the call will do; `shownArguments` are its arguments as
    // "name: value" lines, secrets masked and long texts cut (MCPApprovalSummary).
    virtual MCPApprovalResult request(const std::string& tool, const std::string& summary,
                                      const std::vector<std::string>& argumentNames,
                                      const std::vector<std::string>& shownArguments) = 0;

    // What check_policy reports for the broker in each state.
    static std::string statusText(BridgeStatus status);
    static std::string statusCode(BridgeStatus status);
};

// A broker that reports the application as not running: every request is refused as it is
// when the application is closed. It stands in while this system has no approval client.
class MCPOfflineApprovalGateway final : public MCPApprovalGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::appNotRunning; }
    MCPApprovalResult request(const std::string& tool, const std::string& summary,
                              const std::vector<std::string>& argumentNames,
                              const std::vector<std::string>& shownArguments) override;
};

}  // namespace orvex::mcp
