#pragma once

#include <filesystem>

#include "base/Paths.h"

namespace orvex {

// Where the document lives. The active directory holds the authoritative copy: the synced
// folder when one is configured, else the local folder. While a synced folder is in use, every
// save also leaves a copy in the local folder so that the user's data survives losing the sync.
struct DataDirectories {
    std::filesystem::path active;
    std::filesystem::path local;
    // True when a synced folder is configured, which is what stands for a signed-in account.
    bool cloudSignedIn = false;
    // True when a synced folder is configured even if it is missing now. The local copy then
    // only follows this machine's own saves, so it is never news to a reload.
    bool cloudConfigured = false;

    bool operator==(const DataDirectories&) const = default;

    // From the configuration alone, without looking at the disk; CloudSyncManager's directories
    // also require the synced folder to exist.
    static DataDirectories fromPaths(const Paths& paths) {
        const auto& cloud = paths.cloudDirectory();
        return DataDirectories{
            .active = cloud ? *cloud : paths.documentFolder(),
            .local = paths.documentFolder(),
            .cloudSignedIn = cloud.has_value(),
            .cloudConfigured = cloud.has_value(),
        };
    }
};

}  // namespace orvex
