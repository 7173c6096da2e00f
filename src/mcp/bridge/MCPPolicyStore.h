#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orvex::mcp {

// The application's copy of "mcp-policy.json": the per-tool levels the MCP server enforces,
// edited by the preferences and by "Always Allow". A value; load and save on any one thread.
struct MCPPolicyStore {
    static constexpr const char* kDidChangeNotification = "oxMCPPolicyDidChange";

    std::string globalLevel = "balanced";
    std::map<std::string, std::string> tools;
    std::optional<long long> rateLimitPerMinute;
    std::optional<bool> exemptAlwaysFromRateLimit;

    // Nothing when the file is missing or cannot be read as a policy.
    static std::optional<MCPPolicyStore> load(const std::filesystem::path& file);
    // Replaces the file atomically, readable and writable by the owner only. Throws FileError.
    void save(const std::filesystem::path& file) const;
};

}  // namespace orvex::mcp
