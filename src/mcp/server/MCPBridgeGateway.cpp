#include "mcp/server/MCPBridgeGateway.h"

namespace orvex::mcp {

MCPBridgeCallResult MCPBridgeCallResult::success(nlohmann::json value) {
    MCPBridgeCallResult result;
    result.value = std::move(value);
    return result;
}

MCPBridgeCallResult MCPBridgeCallResult::failure(std::string description, std::string code) {
    MCPBridgeCallResult result;
    result.errorDescription = std::move(description);
    result.errorCode = std::move(code);
    return result;
}

std::string MCPBridgeGateway::unavailableDescription(BridgeStatus status) {
    switch (status) {
        case BridgeStatus::reachable:
            return "reachable";
        case BridgeStatus::appNotRunning:
            return "Orvex Pro is not running (no shortcut bridge socket)";
        case BridgeStatus::staleSocket:
            return "Orvex Pro crashed or was force-stopped (stale shortcut bridge socket)";
        case BridgeStatus::connectFailed:
            return "Orvex Pro is not accepting shortcut bridge connections";
    }
    return {};
}

std::string MCPBridgeGateway::unavailableCode(BridgeStatus status) {
    switch (status) {
        case BridgeStatus::reachable:
            return "OK";
        case BridgeStatus::appNotRunning:
            return "ORVEX_APP_NOT_RUNNING";
        case BridgeStatus::staleSocket:
            return "ORVEX_BRIDGE_STALE_SOCKET";
        case BridgeStatus::connectFailed:
            return "ORVEX_BRIDGE_CONNECT_FAILED";
    }
    return {};
}

MCPBridgeCallResult MCPOfflineBridgeGateway::call(const std::string&, const nlohmann::json&,
                                                  const std::string&, Duration) {
    return MCPBridgeCallResult::failure(unavailableDescription(BridgeStatus::appNotRunning),
                                        unavailableCode(BridgeStatus::appNotRunning));
}

}  // namespace orvex::mcp
