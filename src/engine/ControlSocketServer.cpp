/*
 * Answers one-line requests on a Unix socket from a single thread of its own. start() claims the
 * path, creates the listening socket and an eventfd, then launches serve(), which handles one
 * client at a time. A request passes the peer check, then the line framer, then the responder.
 * stop() signals the eventfd that is handed to both waits, and joins the thread before closing the
 * descriptors it uses.
 */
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

#include "base/OwnerOnlySocket.h"
#include "engine/ControlLineFramer.h"
#include "engine/ControlSocketClient.h"

namespace orvex {
namespace {

std::string describeErrno(const std::string& what, int error) {
    return what + ": " + std::strerror(error);
}

// Removes a socket file left behind by a daemon that died; refuses when a daemon still answers
// there or when the path holds something other than a socket.
void clearStaleSocket(const std::filesystem::path& path) {
    struct stat info {};
    // lstat does not follow a symbolic link, so a link at this path is refused below instead of
    // being judged by its target.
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
        // The -1 marks the descriptor as closed, so a second call cannot close a number the kernel
        // has since given to something else.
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

// Destroying a std::thread that is still joinable ends the process, so the thread is joined here
// at the latest.
ControlSocketServer::~ControlSocketServer() {
    stop();
}

void ControlSocketServer::start() {
    if (isListening()) {
        return;
    }
    int fd = -1;
    try {
        prepareOwnerOnlyFolder(path_.parent_path());
        // Must come before listening, because binding a Unix socket fails when the path already
        // exists.
        clearStaleSocket(path_);
        fd = listenOwnerOnly(path_, 16);
    } catch (const OwnerOnlySocketError& error) {
        throw ControlSocketError(error.what());
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        const int error = errno;
        ::close(fd);
        ::unlink(path_.c_str());
        throw ControlSocketError(describeErrno("cannot create the control socket", error));
    }
    // Both descriptors are stored before the thread starts, since serve() reads them at once.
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
        // Waits for a responder that is still running; closing the descriptors earlier would pull
        // them from under serve().
        thread_.join();
    }
    closeQuietly(listenFd_);
    closeQuietly(wakeFd_);
    ::unlink(path_.c_str());
}

void ControlSocketServer::serve() {
    while (waitForConnection(listenFd_, wakeFd_)) {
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
    // The kernel supplies these credentials, not the client. The user must match exactly, so even
    // root is refused unless the daemon runs as root.
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid()) {
        sendLine(fd, kPermissionDenied);
        return;
    }

    ControlLineFramer framer(kMaxRequestLength);
    // One deadline covers the whole request, so a client sending a byte at a time cannot hold the
    // only serving thread longer.
    const auto deadline = std::chrono::steady_clock::now() + kRequestTimeout;
    char buffer[4096];
    while (framer.status() == ControlLineFramer::Status::needMore) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // Checked before poll, which would take a negative timeout as waiting without limit.
        if (left.count() <= 0) {
            return;
        }
        pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the time ran out. The wake counter is not read here, so it stays signalled
        // for the wait in serve() as well.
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
            // The client ended its input; unless the framer accepts what came as a complete line,
            // the connection closes without an answer.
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
        // An exception that escaped the thread's function would end the daemon, so a failing
        // responder costs only this request.
        answer = responder_ ? responder_(framer.line()) : std::string(kInternalError);
    } catch (const std::exception&) {
        answer = std::string(kInternalError);
    }
    sendLine(fd, answer);
}

}  // namespace orvex
