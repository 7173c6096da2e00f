#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace orvex {

// Where the product keeps its files. The roots follow the XDG base directories, each of which
// can be overridden (tests and tools root everything in a temporary home); the folders under
// them keep the product's own names so that a user recognises them on every system.
struct PathRoots {
    std::filesystem::path dataHome;    // documents, support files, secrets file, preferences
    std::filesystem::path stateHome;   // logs
    std::filesystem::path configHome;  // legacy preferences
    std::optional<std::filesystem::path> cloudDirectory;  // the synced folder, when configured

    // Reads XDG_DATA_HOME, XDG_STATE_HOME, XDG_CONFIG_HOME and ORVEX_CLOUD_DIR, falling back to
    // the XDG defaults under HOME. Relative XDG values are ignored, as the XDG rules require.
    static PathRoots fromEnvironment();
    // The same, reading variables through `lookup` (for tests).
    static PathRoots fromEnvironment(
        const std::function<std::optional<std::string>(const char*)>& lookup);
};

class Paths {
  public:
    explicit Paths(PathRoots roots) : roots_(std::move(roots)) {}
    static Paths fromEnvironment() { return Paths(PathRoots::fromEnvironment()); }

    const PathRoots& roots() const { return roots_; }

    // The application support folder and its product folders.
    const std::filesystem::path& applicationSupport() const { return roots_.dataHome; }
    std::filesystem::path documentFolder() const { return roots_.dataHome / "Orvex2"; }
    std::filesystem::path supportFolder() const { return roots_.dataHome / "OrvexPro"; }
    std::filesystem::path channelFolder() const { return roots_.dataHome / "Orvex"; }
    std::filesystem::path skillsAndManualsFolder() const { return roots_.dataHome / "Orvex Pro"; }
    std::filesystem::path coachCacheFolder() const {
        return roots_.dataHome / "Fernwick" / "Lanterna";
    }
    // The folder of the debug log.
    std::filesystem::path logsFolder() const { return roots_.stateHome / "Logs" / "OrvexPro"; }
    // The folder that stands for the system's per-user preferences folder.
    std::filesystem::path preferencesFolder() const { return roots_.configHome / "Preferences"; }
    // The JSON file that stands for the user defaults.
    std::filesystem::path userDefaultsFile() const {
        return roots_.dataHome / "OrvexPro" / "preferences.json";
    }
    // The synced folder; present only when configured.
    const std::optional<std::filesystem::path>& cloudDirectory() const {
        return roots_.cloudDirectory;
    }

  private:
    PathRoots roots_;
};

}  // namespace orvex
