#include "engine/ControlSocketServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/ControlLineFramer.h"
#include "engine/ControlSocketClient.h"

namespace orvex {
namespace {

std::string describeErrno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// The folder must be a real folder of the user running the daemon, readable by nobody else:
// a socket in a folder someone else controls could be swapped for theirs.
void prepareFolder(const std::filesystem::path& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) {
        throw ControlSocketError("cannot create " + folder.string() + ": " + error.message());
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) {
        throw ControlSocketError(describeErrno("cannot inspect " + folder.string(), errno));
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        throw ControlSocketError(folder.string() +
                                 " is not a folder of the user running the daemon");
    }
    if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
        throw ControlSocketError(describeErrno("cannot restrict " + folder.string(), errno));
    }
}

// Removes a socket file left behind by a daemon that died; refuses when a daemon still answers
// there or when the path holds something other than a socket.
void clearStaleSocket(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        return;
    }
    if (!S_ISSOCK(info.st_mode)) {
        throw ControlSocketError(path.string() + " exists and is not a socket");
    }
    if (ControlSocketClient::isListening(path)) {
        throw ControlSocketError("another orvexd already listens on " + path.string());
    }
    ::unlink(path.c_str());
}

void closeQuietly(int& fd) {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void sendLine(int fd, std::string_view text) {
    std::string line(text);
    line.push_back('\n');
    // The answer is short and the socket fresh, so it fits the buffer; a peer that has gone away
    // must not raise SIGPIPE in the daemon.
    (void)::send(fd, line.data(), line.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

}  // namespace

ControlSocketServer::ControlSocketServer(std::filesystem::path path, Responder responder)
    : path_(std::move(path)), responder_(std::move(responder)) {}

ControlSocketServer::~ControlSocketServer() {
    stop();
}

void ControlSocketServer::start() {
    if (isListening()) {
        return;
    }
    prepareFolder(path_.parent_path());

    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string pathText = path_.string();
    if (pathText.size() >= sizeof(address.sun_path)) {
        throw ControlSocketError("the control socket path is too long: " + pathText);
    }
    std::memcpy(address.sun_path, pathText.c_str(), pathText.size() + 1);
    clearStaleSocket(path_);

    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw ControlSocketError(describeErrno("cannot create the control socket", errno));
    }
    // The socket file is made owner-only from its first moment; the owner-only folder already
    // keeps others out, this keeps it so should the folder's mode ever be widened.
    const mode_t previousMask = ::umask(077);
    const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    const int bindError = errno;
    ::umask(previousMask);
    if (bound != 0) {
        ::close(fd);
        throw ControlSocketError(describeErrno("cannot listen on " + pathText, bindError));
    }
    if (::chmod(pathText.c_str(), 0600) != 0 || ::listen(fd, 16) != 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(pathText.c_str());
        throw ControlSocketError(describeErrno("cannot listen on " + pathText, error));
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(pathText.c_str());
        throw ControlSocketError(describeErrno("cannot create the control socket", error));
    }
    listenFd_ = fd;
    wakeFd_ = wake;
    thread_ = std::thread([this] { serve(); });
}

void ControlSocketServer::stop() {
    if (!isListening()) {
        return;
    }
    const uint64_t one = 1;
    (void)::write(wakeFd_, &one, sizeof(one));
    if (thread_.joinable()) {
        thread_.join();
    }
    closeQuietly(listenFd_);
    closeQuietly(wakeFd_);
    ::unlink(path_.c_str());
}

void ControlSocketServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (fds[1].revents != 0) {
            return;
        }
        if ((fds[0].revents & POLLIN) == 0) {
            continue;
        }
        int client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) {
            continue;
        }
        answerConnection(client);
        ::close(client);
    }
}

void ControlSocketServer::answerConnection(int fd) {
    ucred peer{};
    socklen_t length = sizeof(peer);
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        sendLine(fd, kPermissionDenied);
        return;
    }

    ControlLineFramer framer(kMaxRequestLength);
    const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
    char buffer[4096];
    while (framer.status() == ControlLineFramer::Status::needMore) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        if (ready <= 0 || fds[1].revents != 0) {
            return;
        }
        const ssize_t count = ::recv(fd, buffer, sizeof(buffer), 0);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return;
        }
        if (count == 0) {
            if (framer.finish() != ControlLineFramer::Status::complete) {
                return;
            }
            break;
        }
        framer.append(std::string_view(buffer, static_cast<size_t>(count)));
    }

    if (framer.status() == ControlLineFramer::Status::tooLong) {
        sendLine(fd, kTooLong);
        return;
    }
    std::string answer;
    try {
        answer = responder_ ? responder_(framer.line()) : std::string(kInternalError);
    } catch (const std::exception&) {
        answer = std::string(kInternalError);
    }
    sendLine(fd, answer);
}

}  // namespace orvex
