#include "control/ControlSocketClient.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace orvex {
namespace {

// A connected socket, or -1 with errno set.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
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
                                         std::optional<std::chrono::seconds> answerTimeout,
                                         const WaitObserver& whileWaiting) {
    const int fd = connectTo(path);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED) {
            throw ControlSocketError("no Orvex daemon is running (nothing listens on " +
                                     path.string() + "); start orvexd first");
        }
        throw ControlSocketError("cannot reach the Orvex daemon at " + path.string() + ": " +
                                 std::strerror(error));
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
        sent += static_cast<size_t>(count);
    }
    ::shutdown(fd, SHUT_WR);

    // A daemon whose main loop hangs must not hang the caller with it: the time-out counts the
    // silence since the last byte, so a long answer that keeps coming is read whole.
    using Clock = std::chrono::steady_clock;
    const Clock::time_point started = Clock::now();
    Clock::time_point lastHeard = started;
    std::string answer;
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        const auto now = Clock::now();
        auto wait = std::chrono::milliseconds(1000);
        if (answerTimeout) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                lastHeard + *answerTimeout - now);
            if (left.count() <= 0) {
                ::close(fd);
                throw ControlSocketNoAnswer("the Orvex daemon did not answer within " +
                                            std::to_string(answerTimeout->count()) + " seconds");
            }
            wait = std::min(wait, left);
        }
        pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
        if (polled < 0 && errno != EINTR) {
            break;
        }
        if (polled <= 0) {
            if (answer.empty() && whileWaiting) {
                whileWaiting(
                    std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - started));
            }
            continue;
        }
        const ssize_t count = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            break;
        }
        lastHeard = Clock::now();
        const size_t searchFrom = answer.size();
        answer.append(buffer.data(), static_cast<size_t>(count));
        if (const size_t newline = answer.find('\n', searchFrom); newline != std::string::npos) {
            ::close(fd);
            answer.resize(newline);
            return answer;
        }
    }
    ::close(fd);
    throw ControlSocketNoAnswer("the Orvex daemon closed the connection without answering");
}

}  // namespace orvex
