#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// The other end of the daemon's control socket: `orvex url` and the tests send one request line
// and read the one answer line. Stateless; safe from any thread.
struct ControlSocketClient {
    // The daemon's answer without its line feed. Throws ControlSocketError when no daemon listens
    // at `path` ("no Orvex daemon is running..."), or when the connection fails or ends without
    // an answer. A daemon that has not answered within `answerTimeout` is given up on; a request
    // that waits for something of unknown length (a shortcut run) passes nothing and waits as
    // long as the daemon takes.
    static std::string request(
        const std::filesystem::path& path, std::string_view line,
        std::optional<std::chrono::seconds> answerTimeout = std::chrono::seconds(10));
    // True when something accepts connections at `path`.
    static bool isListening(const std::filesystem::path& path);
};

}  // namespace orvex
