#pragma once

#include "base/Clock.h"
#include "mcp/protocol/MCPSocketEndpoint.h"
#include "mcp/server/MCPApprovalGateway.h"

namespace orvex::mcp {

// The server's client of the application's approval broker: one connection per request, one
// JSON question and one JSON answer; every way the exchange can fail becomes a refusal with its
// reason and code. Safe from any thread; a request blocks its caller until the user answers or
// a socket time-out ends the wait.
class MCPApprovalClient final : public MCPApprovalGateway {
  public:
    static constexpr Duration kDefaultTimeout = std::chrono::seconds(120);
    static constexpr std::size_t kMaxResponseBytes = 4096;

    explicit MCPApprovalClient(MCPSocketEndpoint endpoint, Duration timeout = kDefaultTimeout);

    BridgeStatus status() override;
    MCPApprovalResult request(const std::string& tool, const std::string& summary,
                              const std::vector<std::string>& argumentNames,
                              const std::vector<std::string>& shownArguments) override;

  private:
    MCPSocketEndpoint endpoint_;
    Duration timeout_;
};

}  // namespace orvex::mcp
