/*
 * Turns the policy file into a level for a tool and a call budget. The last parse is kept under
 * the mutex together with the stat values seen before it, and load() hands out copies. The static
 * functions work on such a copy, so a caller that passes one File to each judges a whole decision
 * by the same contents.
 */
#include "mcp/server/MCPPolicy.h"

#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "base/JsonInput.h"
#include "mcp/server/MCPToolNames.h"

namespace orvex::mcp {

MCPPolicy::File MCPPolicy::load() const {
    // Taken before the read on purpose: if the file changes in between, newer contents sit under
    // an older identity and the next load reads again. The other order could keep stale contents.
    const Identity now = identity();
    std::lock_guard lock(mutex_);
    if (!cached_ || cached_->first != now) {
        cached_.emplace(now, read());
    }
    return cached_->second;
}

MCPPolicy::Identity MCPPolicy::identity() const {
    struct stat status {};
    if (::stat(path_.c_str(), &status) != 0) {
        // A missing file has an identity too, so its defaults are cached until the file appears.
        return {};
    }
    const auto nanoseconds = [](const timespec& time) {
        return static_cast<long long>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
    };
    return {true,
            static_cast<unsigned long long>(status.st_dev),
            static_cast<unsigned long long>(status.st_ino),
            static_cast<long long>(status.st_size),
            nanoseconds(status.st_mtim),
            nanoseconds(status.st_ctim)};
}

MCPPolicy::File MCPPolicy::read() const {
    File file;
    std::ifstream stream(path_, std::ios::binary);
    if (!stream) {
        return file;
    }
    std::stringstream contents;
    contents << stream.rdbuf();
    const auto root = parseOutsideJson(contents.str());
    if (root.is_discarded() || !root.is_object()) {
        return file;
    }
    // Members of the wrong type are read as absent, so one bad entry never costs the rest.
    if (const auto global = root.find("globalLevel"); global != root.end() && global->is_string()) {
        file.globalLevel = global->get<std::string>();
    }
    if (const auto tools = root.find("tools"); tools != root.end() && tools->is_object()) {
        for (const auto& [name, level] : tools->items()) {
            if (level.is_string()) {
                file.tools[name] = level.get<std::string>();
            }
        }
    }
    if (const auto limit = root.find("rateLimitPerMinute");
        limit != root.end() && limit->is_number_integer()) {
        // Capped before the conversion, since a huge unsigned value could turn negative: 2^63
        // becomes 1000000 here and 600 after the clamp, while -5 takes the other branch and ends
        // as 1.
        file.rateLimitPerMinute = limit->is_number_unsigned()
                                      ? static_cast<long long>(std::min<unsigned long long>(
                                            limit->get<unsigned long long>(), 1000000))
                                      : limit->get<long long>();
    }
    if (const auto exempt = root.find("exemptAlwaysFromRateLimit");
        exempt != root.end() && exempt->is_boolean()) {
        file.exemptAlwaysFromRateLimit = exempt->get<bool>();
    }
    return file;
}

std::string MCPPolicy::level(const std::string& tool) const {
    return level(load(), tool);
}

std::string MCPPolicy::level(const File& file, const std::string& tool) {
    // Comes first, so a tool's own entry wins even under lockdown.
    if (const auto entry = file.tools.find(tool); entry != file.tools.end()) {
        return entry->second;
    }
    if (file.globalLevel == "permissive") {
        return "always";
    }
    if (file.globalLevel == "lockdown") {
        return "deny";
    }
    // Any unrecognised global level lands here and acts as "balanced".
    return MCPToolNames::defaultAlways().contains(tool) ? "always" : "ask";
}

int MCPPolicy::rateLimitPerMinute(const File& file) {
    const long long limit = file.rateLimitPerMinute.value_or(kDefaultRateLimitPerMinute);
    return static_cast<int>(std::clamp<long long>(limit, 1, 600));
}

}  // namespace orvex::mcp
