#pragma once

#include <functional>

#include "base/Clock.h"
#include "mcp/protocol/MCPSocketEndpoint.h"
#include "mcp/server/MCPBridgeGateway.h"

namespace orvex::mcp {

// The server's client of the application's engine bridge: one connection per call, one JSON
// request and one JSON answer, every failure mapped to a description and a code. A run that
// asks to wait is polled here until it completes. Safe from any thread; calls block the caller
// for at most their time-out (a waited run, for at most its own wait).
class MCPBridgeClient final : public MCPBridgeGateway {
  public:
    static constexpr Duration kPollInterval = std::chrono::milliseconds(50);
    static constexpr int kDefaultRunWaitSeconds = 120;
    static constexpr int kMaxRunWaitSeconds = 300;

    // `clock` and `sleep` pace the wait for a run, so that a test can move time by hand.
    explicit MCPBridgeClient(MCPSocketEndpoint endpoint, Clock& clock = SystemClock::instance(),
                             std::function<void(Duration)> sleep = {});

    BridgeStatus status() override;
    MCPBridgeCallResult call(const std::string& tool, const nlohmann::json& arguments,
                             const std::string& agent, Duration timeout) override;

    // The failures a call can end with that do not come from the application itself.
    static MCPBridgeCallResult invalidResponse(const std::string& detail);
    static MCPBridgeCallResult sendFailed();
    static MCPBridgeCallResult timedOut();

  private:
    MCPBridgeCallResult callOnce(const std::string& tool, const nlohmann::json& arguments,
                                 const std::string& agent, Duration timeout);
    MCPBridgeCallResult waitForRun(const std::string& executionId, int waitSeconds,
                                   const std::string& agent, Duration timeout);

    MCPSocketEndpoint endpoint_;
    Clock& clock_;
    std::function<void(Duration)> sleep_;
};

}  // namespace orvex::mcp
