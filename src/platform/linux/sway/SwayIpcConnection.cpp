/*
 * Carries requests, replies and events over one non-blocking Unix socket to sway. Both request()
 * and takeEvents() pull bytes in through readSome(), which feeds the message reader, and then cut
 * whole messages out of it. Since replies and events share the stream, events met while waiting
 * for a reply go into a queue that takeEvents() empties. The end of the stream is only noted when
 * it is read, and is reported once the messages before it have been used.
 */
#include "platform/linux/sway/SwayIpcConnection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

namespace orvex::sway {

std::unique_ptr<SwayIpcConnection> SwayIpcConnection::subscribedTo(const std::string& socketPath,
                                                                   std::string_view events) {
    auto connection = std::make_unique<SwayIpcConnection>(socketPath);
    // With exceptions off, a malformed reply parses to a value that is no object, and so counts as
    // a refusal.
    const auto subscribed = nlohmann::json::parse(
        connection->request(SwayMessageType::subscribe, events), nullptr, false);
    if (!subscribed.is_object() || !subscribed.value("success", false)) {
        throw SwayIpcError("sway refused the subscription to " + std::string(events));
    }
    return connection;
}

SwayIpcConnection::SwayIpcConnection(const std::string& socketPath,
                                     std::chrono::milliseconds answerLimit)
    : path_(socketPath), answerLimit_(answerLimit) {
    sockaddr_un address{};
    // sun_path must hold the path and its terminating zero, which the copy of size() + 1 bytes
    // below relies on.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path) {
        throw SwayIpcError("no usable sway IPC socket path (\"" + socketPath + "\")");
    }
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // The reason is taken before close(), which may change errno. The destructor does not run
        // when a constructor throws, so the descriptor has to be closed here.
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) {
            ::close(fd_);
        }
        throw SwayIpcError("sway's IPC socket " + socketPath + " does not answer (" + reason + ")");
    }
}

SwayIpcConnection::~SwayIpcConnection() {
    ::close(fd_);
}

std::string SwayIpcConnection::request(SwayMessageType type, std::string_view payload) {
    const std::string bytes = encodeSwayMessage(type, payload);
    // One deadline covers both sending and waiting, so a run of events or a reply in small pieces
    // does not extend the limit.
    const auto deadline = std::chrono::steady_clock::now() + answerLimit_;
    const auto remaining = [&deadline] {
        // Stops at 0 because poll() takes a negative timeout as waiting without end.
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(
                            deadline - std::chrono::steady_clock::now()));
    };
    for (size_t sent = 0; sent < bytes.size();) {
        // MSG_NOSIGNAL makes a write to a closed peer fail here instead of raising SIGPIPE. A send
        // may take only part of the bytes, hence the offset.
        const ssize_t written = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (written > 0) {
            sent += static_cast<size_t>(written);
            continue;
        }
        if (written < 0 && errno != EAGAIN && errno != EINTR) {
            throw SwayIpcError("sway's IPC connection broke (" + std::string(std::strerror(errno)) +
                               ")");
        }
        pollfd writable{fd_, POLLOUT, 0};
        if (::poll(&writable, 1, static_cast<int>(remaining().count())) == 0) {
            throw SwayIpcError("sway did not take a request in time");
        }
    }
    const uint32_t expected = static_cast<uint32_t>(type);
    while (true) {
        // Messages already buffered are used up before the socket is read again. A reply of
        // another type than the one asked for is dropped.
        while (auto message = reader_.next()) {
            if (message->isEvent()) {
                events_.push_back(std::move(*message));
            } else if (message->type == expected) {
                return std::move(message->payload);
            }
        }
        if (closed_) {
            throw SwayIpcError("sway closed its IPC connection");
        }
        // Reading nothing is no failure while time is left: the wait may have been interrupted, or
        // the end reached, which the closed_ test reports on the next pass.
        if (!readSome(remaining()) && remaining().count() == 0) {
            throw SwayIpcError("sway did not answer in time");
        }
    }
}

std::vector<SwayMessage> SwayIpcConnection::takeEvents() {
    while (readSome(std::chrono::milliseconds(0))) {
    }
    // A reply found here has no request waiting for it and is dropped. An incomplete message stays
    // in the reader for a later call.
    while (auto message = reader_.next()) {
        if (message->isEvent()) {
            events_.push_back(std::move(*message));
        }
    }
    if (closed_ && events_.empty()) {
        throw SwayIpcError("sway closed its IPC connection");
    }
    std::vector<SwayMessage> events(std::make_move_iterator(events_.begin()),
                                    std::make_move_iterator(events_.end()));
    events_.clear();
    return events;
}

bool SwayIpcConnection::readSome(std::chrono::milliseconds wait) {
    if (closed_) {
        return false;
    }
    pollfd readable{fd_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(wait.count()));
    if (ready <= 0) {
        return false;
    }
    char buffer[16384];
    const ssize_t count = ::recv(fd_, buffer, sizeof buffer, 0);
    if (count == 0) {
        // What came before the end is still handed out; the next call says the end.
        closed_ = true;
        return false;
    }
    if (count < 0) {
        // The descriptor does not block, so a readiness report that brings no data ends here as
        // nothing read.
        if (errno == EAGAIN || errno == EINTR) {
            return false;
        }
        throw SwayIpcError("sway's IPC connection broke (" + std::string(std::strerror(errno)) +
                           ")");
    }
    reader_.append(std::string_view(buffer, static_cast<size_t>(count)));
    return true;
}

}  // namespace orvex::sway
