#include "mcp/server/MCPSocketProbe.h"

#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <optional>
#include <sstream>

#include "mcp/protocol/UnixSocket.h"

namespace orvex::mcp {

namespace {

// The pid file's text as a signed 32-bit decimal, white space around it ignored and an
// optional sign in front.
std::optional<int32_t> readPid(const std::filesystem::path& file) {
    std::ifstream stream(file);
    if (!stream) {
        return std::nullopt;
    }
    std::stringstream contents;
    contents << stream.rdbuf();
    std::string text = contents.str();
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return std::nullopt;
    }
    const auto last = text.find_last_not_of(" \t\r\n");
    text = text.substr(first, last - first + 1);
    if (text.front() == '+') {
        text.erase(0, 1);
    }
    int32_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return pid;
}

}  // namespace

BridgeStatus MCPSocketProbe::status(const MCPSocketEndpoint& endpoint) {
    std::error_code ignored;
    if (!std::filesystem::exists(endpoint.socket, ignored)) {
        return BridgeStatus::appNotRunning;
    }
    auto socket = UnixSocket::create();
    if (!socket) {
        return BridgeStatus::connectFailed;
    }
    if (socket->connect(endpoint.socket)) {
        return BridgeStatus::reachable;
    }
    // A pid of 0 or below would signal a whole process group, which says nothing about the
    // listener; such a file is read as naming no live process.
    if (const auto pid = readPid(endpoint.pidfile)) {
        if (*pid <= 0 || (::kill(*pid, 0) != 0 && errno == ESRCH)) {
            return BridgeStatus::staleSocket;
        }
    }
    return std::filesystem::exists(endpoint.pidfile, ignored) ? BridgeStatus::connectFailed
                                                              : BridgeStatus::staleSocket;
}

}  // namespace orvex::mcp
