#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace orvex::mcp {

// The server's reading of "mcp-policy.json", which the desktop application edits. The file is
// looked at at every decision, so that a change takes effect on the next call, and read again
// only when it changed (another inode, size or modification or change time): a call costs one
// stat, not a parse. A missing or unreadable file counts as {"globalLevel": "balanced",
// "tools": {}}. Safe from any thread.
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
    // What tells one version of the file from another without reading it.
    struct Identity {
        bool exists = false;
        unsigned long long device = 0, inode = 0;
        long long size = 0, modified = 0, changed = 0;  // times in nanoseconds
        bool operator==(const Identity&) const = default;
    };
    Identity identity() const;
    File read() const;

    std::filesystem::path path_;
    mutable std::mutex mutex_;
    mutable std::optional<std::pair<Identity, File>> cached_;
};

}  // namespace orvex::mcp
