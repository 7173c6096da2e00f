#include "base/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace orvex {

namespace {

std::filesystem::path homeDirectory(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
    if (auto home = lookup("HOME"); home && !home->empty()) {
        return *home;
    }
    // A service started without HOME still has a home in the password database.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir) {
        return entry->pw_dir;
    }
    return "/";
}

std::filesystem::path xdgRoot(const std::function<std::optional<std::string>(const char*)>& lookup,
                              const char* variable, const std::filesystem::path& fallback) {
    if (auto value = lookup(variable); value && !value->empty()) {
        std::filesystem::path path(*value);
        if (path.is_absolute()) {
            return path;
        }
    }
    return fallback;
}

}  // namespace

PathRoots PathRoots::fromEnvironment() {
    return fromEnvironment([](const char* name) -> std::optional<std::string> {
        if (const char* value = std::getenv(name)) {
            return std::string(value);
        }
        return std::nullopt;
    });
}

PathRoots PathRoots::fromEnvironment(
    const std::function<std::optional<std::string>(const char*)>& lookup) {
    const auto home = homeDirectory(lookup);
    PathRoots roots;
    roots.dataHome = xdgRoot(lookup, "XDG_DATA_HOME", home / ".local" / "share");
    roots.stateHome = xdgRoot(lookup, "XDG_STATE_HOME", home / ".local" / "state");
    roots.configHome = xdgRoot(lookup, "XDG_CONFIG_HOME", home / ".config");
    if (auto cloud = lookup("ORVEX_CLOUD_DIR"); cloud && !cloud->empty()) {
        roots.cloudDirectory = std::filesystem::path(*cloud);
    }
    return roots;
}

}  // namespace orvex
