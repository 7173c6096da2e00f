#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/PipedProcess.h"

namespace orvex::testing {

// A headless sway of the test's own (no GPU, no input device), in a throwaway folder that holds
// its configuration and its runtime folder. sway refuses to run as root, so under root (as in
// CI) it and the Wayland clients the test starts run as the unprivileged user "nobody"; the test
// itself, as root, still reaches sway's IPC socket. Killed, and its folder removed, when the
// object goes.
class SwaySession {
  public:
    // What the session needs that is not installed ("sway", "wtype"), with the `clients` the test
    // starts in it ("foot"), or nothing.
    static std::optional<std::string> missingTool(const std::vector<std::string>& clients = {});

    // Starts sway with one 1280x800 output and the `extraConfig` lines, and waits until its IPC
    // socket answers. Throws when sway does not come up.
    explicit SwaySession(const std::string& extraConfig = "");
    ~SwaySession();
    SwaySession(const SwaySession&) = delete;
    SwaySession& operator=(const SwaySession&) = delete;

    const std::string& ipcSocket() const { return ipcSocket_; }
    const std::string& waylandDisplay() const { return waylandDisplay_; }
    const std::filesystem::path& runtimeFolder() const { return runtimeFolder_; }
    const std::filesystem::path& configFile() const { return configFile_; }

    // The variables a program started in this session has.
    std::map<std::string, std::string> environment() const;

    // Runs a Wayland client (`wtype -M ctrl n`) as the session's user until it ends; its status.
    int runClient(const std::vector<std::string>& command) const;
    // Starts a Wayland client (`foot --app-id alpha`) as the session's user; it ends with the
    // returned process.
    std::unique_ptr<PipedProcess> startClient(const std::vector<std::string>& command) const;
    // Runs swaymsg with `arguments` against this sway; its output.
    std::string swaymsg(const std::vector<std::string>& arguments) const;

  private:
    // The command line that runs `command` as the session's user.
    std::vector<std::string> asSessionUser(const std::vector<std::string>& command) const;

    // Removed with everything in it when the session goes, or when sway does not come up; sway
    // (below) ends first.
    struct Folder {
        Folder();
        ~Folder();
        std::filesystem::path path;
    };
    Folder folderOwner_;
    std::filesystem::path runtimeFolder_;
    std::filesystem::path configFile_;
    std::string ipcSocket_;
    std::string waylandDisplay_;
    // The user sway runs as when the test runs as root.
    std::optional<uid_t> user_;
    std::unique_ptr<PipedProcess> sway_;
};

// Waits until `done` holds, looking every 20 ms: a bounded poll on what the session's real clients
// do. False when it did not come about in 10 s.
bool pollUntil(const std::function<bool()>& done);

// The full path of a program on the PATH, or nothing.
std::optional<std::string> programOnPath(const std::string& name);

}  // namespace orvex::testing
