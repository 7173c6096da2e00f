#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/ApplicationIdentity.h"
#include "platform/Workspace.h"

namespace orvex {

// A running application as the monitors, the contexts and the application launchers see it.
// A value: equal when every field is equal.
struct AppInfo {
    std::optional<std::string> bundleIdentifier{};
    std::optional<std::string> localizedName{};
    // Where the application is installed (its desktop entry, or its program), as the workspace
    // reports it.
    std::optional<std::filesystem::path> bundleURL{};
    int32_t processIdentifier = 0;
    // The programs it runs and the classes of its windows: with the identifier and the path, what
    // application launchers and contexts may name it by (ApplicationIdentity).
    std::vector<std::string> programs{};
    std::vector<std::string> windowClasses{};

    static AppInfo from(const RunningApplication& application) {
        AppInfo info;
        info.bundleIdentifier = application.bundleIdentifier;
        info.localizedName = application.name;
        if (application.path) {
            info.bundleURL = std::filesystem::path(*application.path);
        }
        info.processIdentifier = application.pid;
        info.programs = application.programs;
        info.windowClasses = application.windowClasses;
        return info;
    }

    ApplicationIdentity identity() const {
        std::optional<std::string> location;
        if (bundleURL) {
            location = bundleURL->string();
        }
        return {bundleIdentifier, location, programs, windowClasses};
    }

    bool operator==(const AppInfo&) const = default;
};

}  // namespace orvex
