#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orvex::sway {

// Asks the sway IPC socket at `socketPath` for its version (GET_VERSION): "1.7" when sway
// answers, nothing when nothing does or what answers is not sway. A variable that names a stale
// socket, or one that another program imitates, so never counts as sway by itself.
std::optional<std::string> swayVersion(const std::string& socketPath);

// The IPC sockets sway makes in a runtime folder for this user ("sway-ipc.UID.PID.sock"), for a
// process that did not inherit $SWAYSOCK (a service started before the compositor exported it).
std::vector<std::string> swaySocketsIn(const std::filesystem::path& runtimeFolder);

}  // namespace orvex::sway
