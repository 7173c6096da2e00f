#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/Workspace.h"

namespace orvex {

// A running application as the monitors, the contexts and the application launchers see it.
// A value: equal when every field is equal.
struct AppInfo {
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> localizedName{};
    // Where the application is installed (its bundle, executable or desktop entry), as the
    // workspace reports it. Application launchers and contexts compare this path exactly.
    std::optional<std::filesystem::path> bundleURL{};
    int32_t processIdentifier = 0;

    static AppInfo from(const RunningApplication& application) {
        AppInfo info;
        info.bundleIdentifier = application.bundleIdentifier;
        info.localizedName = application.name;
        if (application.path) {
            info.bundleURL = std::filesystem::path(*application.path);
        }
        info.processIdentifier = application.pid;
        return info;
    }

    bool operator==(const AppInfo&) const = default;
};

}  // namespace orvex
