#pragma once

#include <filesystem>

namespace orvex::mcp {

// One local service of the running application: the socket it listens on and the file that
// names the listening process, both in the application's support folder ("OrvexPro").
struct MCPSocketEndpoint {
    std::filesystem::path socket;
    std::filesystem::path pidfile;
};

// The engine bridge's socket and pid file.
struct MCPBridgePaths {
    static MCPSocketEndpoint endpoint(const std::filesystem::path& supportDirectory);
};

// The approval broker's socket and pid file, and the policy file the broker edits.
struct MCPApprovalPaths {
    static MCPSocketEndpoint endpoint(const std::filesystem::path& supportDirectory);
    static std::filesystem::path policyFile(const std::filesystem::path& supportDirectory);
};

}  // namespace orvex::mcp
