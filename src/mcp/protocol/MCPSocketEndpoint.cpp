/*
 * Appends fixed file names to a support directory to give each local service its paths; nothing is
 * created or checked, so both sides of a connection meet only if they pass the same directory.
 */
#include "mcp/protocol/MCPSocketEndpoint.h"

namespace orvex::mcp {

MCPSocketEndpoint MCPBridgePaths::endpoint(const std::filesystem::path& supportDirectory) {
    // The values are in member order, socket then pid file. Both have the same type, so swapping
    // them would still compile.
    return {supportDirectory / "mcp-bridge.sock", supportDirectory / "mcp-bridge.pid"};
}

MCPSocketEndpoint MCPApprovalPaths::endpoint(const std::filesystem::path& supportDirectory) {
    return {supportDirectory / "mcp-approval.sock", supportDirectory / "mcp-approval.pid"};
}

// The policy sits next to the sockets under the same directory, so moving the support directory
// moves all of them together.
std::filesystem::path MCPApprovalPaths::policyFile(const std::filesystem::path& supportDirectory) {
    return supportDirectory / "mcp-policy.json";
}

}  // namespace orvex::mcp
