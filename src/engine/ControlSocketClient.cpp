/*
 * Opens a Unix stream socket, sends one line and reads until the first line feed. Both public
 * methods make their own connection through connectTo, so nothing is kept between calls. A failed
 * connection becomes a ControlSocketError in request() but plain false in isListening().
 */
#include "engine/ControlSocketClient.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/ControlSocketServer.h"

namespace orvex {
namespace {

// A connected socket, or -1 with errno set.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The terminating zero must fit too: with the 108 bytes Linux gives sun_path, a path of 107
    // characters passes and one of 108 is refused rather than cut short.
    if (text.size() >= sizeof(address.sun_path)) {
        errno = ENAMETOOLONG;
        return -1;
    }
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        // close() may overwrite errno, which request() needs to tell an absent daemon from other
        // failures.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

}  // namespace

bool ControlSocketClient::isListening(const std::filesystem::path& path) {
    const int fd = connectTo(path);
    if (fd < 0) {
        return false;
    }
    ::close(fd);
    return true;
}

std::string ControlSocketClient::request(const std::filesystem::path& path, std::string_view line,
                                         std::optional<std::chrono::seconds> answerTimeout) {
    const int fd = connectTo(path);
    if (fd < 0) {
        const int error = errno;
        // ENOENT means there is no socket file, ECONNREFUSED that a file is there but nobody
        // listens on it.
        if (error == ENOENT || error == ECONNREFUSED) {
            throw ControlSocketError("no Orvex daemon is running (nothing listens on " +
                                     path.string() + "); start orvexd first");
        }
        throw ControlSocketError("cannot reach the Orvex daemon at " + path.string() + ": " +
                                 std::strerror(error));
    }

    // A daemon whose main loop hangs must not hang the caller with it.
    if (answerTimeout) {
        // When this limit expires, recv fails with EAGAIN, which ends the read loop and surfaces
        // as the error for a missing answer.
        const timeval timeout{.tv_sec = static_cast<time_t>(answerTimeout->count()), .tv_usec = 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    }

    std::string message(line);
    message.push_back('\n');
    size_t sent = 0;
    while (sent < message.size()) {
        const ssize_t count =
            ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            // The daemon may have refused the request before reading all of it; its answer, if
            // any, is still worth reading.
            break;
        }
        // send may accept only part of the message; the next round continues after that part.
        sent += static_cast<size_t>(count);
    }
    ::shutdown(fd, SHUT_WR);

    std::string answer;
    char buffer[512];
    for (;;) {
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        answer.append(buffer, static_cast<size_t>(count));
        // A stream may deliver the answer in pieces, so they are gathered until a line feed
        // appears.
        if (answer.find('\n') != std::string::npos) {
            break;
        }
    }
    ::close(fd);
    // Bytes that arrived without a line feed count as no answer.
    const size_t newline = answer.find('\n');
    if (newline == std::string::npos) {
        throw ControlSocketError("the Orvex daemon closed the connection without answering");
    }
    return answer.substr(0, newline);
}

}  // namespace orvex
