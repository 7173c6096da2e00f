#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control/ControlSocketServer.h"

namespace orvex {

// The request reached the daemon, but the connection ended (or the wait was given up) before
// the answer came: the daemon may have done what was asked.
class ControlSocketNoAnswer : public ControlSocketError {
  public:
    using ControlSocketError::ControlSocketError;
};

// The other end of the daemon's control socket: `orvex url` and the tests send one request line
// and read the one answer line. Stateless; safe from any thread.
struct ControlSocketClient {
    // Called about once a second while the daemon has not begun to answer, with how long it
    // has been.
    using WaitObserver = std::function<void(std::chrono::seconds waited)>;

    // The daemon's answer without its line feed. Throws ControlSocketError when no daemon listens
    // at `path` ("no Orvex daemon is running...") or the request cannot be sent, and
    // ControlSocketNoAnswer when the connection ends without an answer or the daemon stays
    // silent for `answerTimeout`. A request that waits for something of unknown length (a
    // shortcut run, an import) passes nothing and waits as long as the daemon takes.
    static std::string request(
        const std::filesystem::path& path, std::string_view line,
        std::optional<std::chrono::seconds> answerTimeout = std::chrono::seconds(10),
        const WaitObserver& whileWaiting = {});
    // True when something accepts connections at `path`.
    static bool isListening(const std::filesystem::path& path);
};

}  // namespace orvex
