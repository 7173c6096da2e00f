/*
 * Turns each bridge state into a readable text and a stable code, and supplies the request of the
 * gateway that refuses everything.
 */
#include "mcp/server/MCPApprovalGateway.h"

namespace orvex::mcp {

std::string MCPApprovalGateway::statusText(BridgeStatus status) {
    switch (status) {
        case BridgeStatus::reachable:
            return "reachable";
        case BridgeStatus::appNotRunning:
            return "Orvex app not running";
        case BridgeStatus::staleSocket:
            return "Orvex app crashed or was force-stopped (stale approval socket)";
        case BridgeStatus::connectFailed:
            return "Orvex app not accepting approval connections";
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new state is not handled.
    return {};
}

// MCPApprovalClient::request spells out the same codes for the unreachable states, so a change
// here must be made there too.
std::string MCPApprovalGateway::statusCode(BridgeStatus status) {
    switch (status) {
        case BridgeStatus::reachable:
            return "OK";
        case BridgeStatus::appNotRunning:
            return "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING";
        case BridgeStatus::staleSocket:
            return "APPROVAL_UNAVAILABLE_STALE_SOCKET";
        case BridgeStatus::connectFailed:
            return "APPROVAL_UNAVAILABLE_CONNECT_FAILED";
    }
    return {};
}

// Ignores its arguments and answers at once, with the code statusCode() gives for appNotRunning,
// the state this gateway reports.
MCPApprovalResult MCPOfflineApprovalGateway::request(const std::string&, const std::string&,
                                                     const std::vector<std::string>&,
                                                     const std::vector<std::string>&) {
    return {false, "requires approval (Orvex app not running)",
            "APPROVAL_UNAVAILABLE_APP_NOT_RUNNING"};
}

}  // namespace orvex::mcp
