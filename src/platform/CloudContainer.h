#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/EventChannel.h"

namespace orvex {

// The folder that the user's documents sync through between machines. It is available when the
// user has one configured and it exists; everything works locally without it. Queries are safe
// from any thread; change notifications arrive on the main loop.
class CloudContainer {
  public:
    virtual ~CloudContainer() = default;

    virtual bool isAvailable() const = 0;
    // The synced folder, when available.
    virtual std::optional<std::filesystem::path> containerPath() const = 0;
    // The folder the user configured, whether or not it exists now.
    virtual std::optional<std::filesystem::path> configuredPath() const { return containerPath(); }

    // Watches the folder for JSON files that appear, change or disappear, including those this
    // process writes, and for the folder itself appearing (mounted or created after start,
    // removed and made again) or going away. Starting twice keeps one watch; without a
    // configured folder it watches nothing.
    virtual void startMonitoring() = 0;
    virtual void stopMonitoring() = 0;
    virtual bool isMonitoring() const = 0;

    // The name of the ".json" file that changed.
    EventChannel<std::string> onJsonFileChanged;
    // The folder became usable (true: it appeared, or was made again and is watched anew) or
    // went away (false).
    EventChannel<bool> onFolderAvailabilityChanged;
};

}  // namespace orvex
