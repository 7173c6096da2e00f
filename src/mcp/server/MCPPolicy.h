#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace orvex::mcp {

// The server's reading of "mcp-policy.json", which the desktop application edits. The file is
// read afresh at every decision so that a change takes effect on the next call; a missing or
// unreadable file counts as {"globalLevel": "balanced", "tools": {}}. Safe from any thread.
class MCPPolicy {
  public:
    struct File {
        std::string globalLevel = "balanced";
        std::map<std::string, std::string> tools;
        std::optional<long long> rateLimitPerMinute;
        std::optional<bool> exemptAlwaysFromRateLimit;
    };

    static constexpr int kDefaultRateLimitPerMinute = 30;

    explicit MCPPolicy(std::filesystem::path file) : path_(std::move(file)) {}

    const std::filesystem::path& path() const { return path_; }

    File load() const;
    // The effective level of `tool`: the file's entry for it whatever it says, else "always"
    // under "permissive", "deny" under "lockdown", and otherwise "always" for the default-always
    // tools and "ask" for the rest.
    std::string level(const std::string& tool) const;
    static std::string level(const File& file, const std::string& tool);
    // The actuating-call budget per 60 seconds, clamped to 1...600.
    static int rateLimitPerMinute(const File& file);

  private:
    std::filesystem::path path_;
};

}  // namespace orvex::mcp
