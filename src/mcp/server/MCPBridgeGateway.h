#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "base/Clock.h"

namespace orvex::mcp {

// How the running application's socket answered a probe.
enum class BridgeStatus { reachable, appNotRunning, staleSocket, connectFailed };

// The outcome of one bridge call: the application's result object, or an error with its
// description and code.
struct MCPBridgeCallResult {
    std::optional<nlohmann::json> value;
    std::string errorDescription;
    std::string errorCode;

    static MCPBridgeCallResult success(nlohmann::json value);
    static MCPBridgeCallResult failure(std::string description, std::string code);
};

// The server's way into the running application's engine (the shortcut bridge). Calls block
// the calling scheduler thread for at most their time-out. Implementations are safe from any
// thread.
class MCPBridgeGateway {
  public:
    virtual ~MCPBridgeGateway() = default;
    virtual BridgeStatus status() = 0;
    virtual MCPBridgeCallResult call(const std::string& tool, const nlohmann::json& arguments,
                                     const std::string& agent, Duration timeout) = 0;

    // The description and code of an unavailable bridge.
    static std::string unavailableDescription(BridgeStatus status);
    static std::string unavailableCode(BridgeStatus status);
};

// A bridge that reports the application as not running. It stands in while this system has no
// client for the application's bridge socket, so bridge tools fail the way they fail when the
// application is closed.
class MCPOfflineBridgeGateway final : public MCPBridgeGateway {
  public:
    BridgeStatus status() override { return BridgeStatus::appNotRunning; }
    MCPBridgeCallResult call(const std::string& tool, const nlohmann::json& arguments,
                             const std::string& agent, Duration timeout) override;
};

}  // namespace orvex::mcp
