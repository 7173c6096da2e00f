/*
 * Wraps one Unix domain stream socket as a movable owner of its descriptor. A caller gets a socket
 * from create(), connects it, sets its time-outs and then writes and reads; the descriptor moves
 * between objects through release(), and -1 marks an object that owns none. Transfers repeat a
 * call that a signal interrupted (EINTR), while other failures end them. The reading methods
 * return plain bytes, so an error, a time-out and a closed connection look alike to the caller.
 */
#include "mcp/protocol/UnixSocket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace orvex::mcp {

namespace {

constexpr std::size_t kChunkSize = 8192;

}  // namespace

UnixSocket::~UnixSocket() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// Closes the descriptor held so far before taking the other one, which would otherwise leak. The
// self-check matters because a self-move would close the very descriptor it is about to keep.
UnixSocket& UnixSocket::operator=(UnixSocket&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = other.release();
    }
    return *this;
}

// Gives up ownership without closing: the caller must close the returned descriptor. The -1 left
// behind keeps the destructor from closing it a second time.
int UnixSocket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

std::optional<UnixSocket> UnixSocket::create() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return std::nullopt;
    }
    return UnixSocket(fd);
}

std::size_t UnixSocket::maxPathLength() {
    return sizeof(sockaddr_un::sun_path) - 1;
}

bool UnixSocket::connect(const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.size() > maxPathLength()) {
        return false;
    }
    // Zeroed first, so the copied path is always followed by a terminating zero: the check above
    // leaves at least one byte of sun_path free.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, text.data(), text.size());
    int result;
    do {
        result = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

void UnixSocket::setTimeouts(Duration timeout) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(timeout).count();
    timeval value{};
    // timeval wants whole seconds and a remainder below one million: 1500000 microseconds become 1
    // second and 500000 microseconds.
    value.tv_sec = static_cast<time_t>(micros / 1000000);
    value.tv_usec = static_cast<suseconds_t>(micros % 1000000);
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof(value));
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &value, sizeof(value));
}

void UnixSocket::setBlocking(bool blocking) {
    const int flags = ::fcntl(fd_, F_GETFL, 0);
    if (flags >= 0) {
        ::fcntl(fd_, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK));
    }
}

bool UnixSocket::writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // send() may take only part of the data. If 4000 of 10000 bytes went out, the next round
        // sends the remaining 6000.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

void UnixSocket::shutdownWrite() {
    ::shutdown(fd_, SHUT_WR);
}

std::string UnixSocket::readToEnd() {
    std::string bytes;
    char chunk[kChunkSize];
    for (;;) {
        const ssize_t count = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        // Zero is the peer's orderly close and a negative count an error or time-out. Either way
        // the bytes gathered so far are returned.
        if (count <= 0) {
            return bytes;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
}

UnixSocket::Line UnixSocket::readLine(std::size_t limit) {
    Line line;
    char chunk[kChunkSize];
    for (;;) {
        const ssize_t count = ::recv(fd_, chunk, sizeof(chunk), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        const std::string_view piece(chunk, static_cast<std::size_t>(count));
        const auto feed = piece.find('\n');
        // Without a line feed `feed` is npos and the whole piece is kept. Bytes behind the feed in
        // the same chunk are already taken from the socket and are dropped.
        line.bytes.append(piece.substr(0, feed));
        // Checked before the feed ends the loop, so a complete but overlong line is reported too.
        // With a limit of 10, ten bytes pass and eleven set tooLong.
        if (line.bytes.size() > limit) {
            // Nothing past the limit is kept: the answer is the same however much more follows.
            line.bytes.resize(limit);
            line.tooLong = true;
            return line;
        }
        if (feed != std::string_view::npos) {
            break;
        }
    }
    return line;
}

std::string UnixSocket::readOnce(std::size_t limit) {
    std::string bytes(limit, '\0');
    ssize_t count;
    do {
        count = ::recv(fd_, bytes.data(), limit, 0);
    } while (count < 0 && errno == EINTR);
    // The buffer was made `limit` bytes long for recv(), so it is cut to what arrived, or to
    // nothing on a close or failure.
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    return bytes;
}

std::optional<uid_t> UnixSocket::peerUserID() const {
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    if (::getsockopt(fd_, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof(credentials)) {
        return std::nullopt;
    }
    return credentials.uid;
}

}  // namespace orvex::mcp
