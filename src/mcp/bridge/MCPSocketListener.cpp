#include "mcp/bridge/MCPSocketListener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/AtomicFile.h"
#include "base/OwnerOnlySocket.h"

namespace orvex::mcp {

MCPSocketListener::MCPSocketListener(Options options)
    : options_(std::move(options)),
      log_(options_.component),
      work_(std::make_unique<SerialQueue>(options_.queueLabel)) {}

MCPSocketListener::~MCPSocketListener() {
    stop();
    work_.reset();
}

bool MCPSocketListener::start() {
    stop();
    std::lock_guard lock(lifecycle_);
    const auto& endpoint = options_.endpoint;
    std::error_code ignored;
    std::filesystem::remove(endpoint.socket, ignored);
    std::filesystem::remove(endpoint.pidfile, ignored);

    std::optional<UnixSocket> socket;
    try {
        prepareOwnerOnlyFolder(endpoint.socket.parent_path());
        socket.emplace(listenOwnerOnly(endpoint.socket, static_cast<int>(options_.maxPending)));
    } catch (const OwnerOnlySocketError& error) {
        log_.log(error.what());
        return false;
    }
    const std::string& path = endpoint.socket.native();
    socket->setBlocking(false);
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        std::filesystem::remove(endpoint.socket, ignored);
        return false;
    }
    try {
        writeFileAtomically(endpoint.pidfile, std::to_string(::getpid()), kOwnerReadWrite);
    } catch (const std::exception& error) {
        log_.log(std::string("Cannot write the pid file: ") + error.what());
    }
    listenFd_ = socket->release();
    wakeFd_ = wake;
    listening_ = true;
    thread_ = std::thread(
        [this, listenFd = listenFd_, wakeFd = wakeFd_] { acceptLoop(listenFd, wakeFd); });
    log_.log(options_.listeningText + path);
    return true;
}

void MCPSocketListener::stop() {
    std::lock_guard lock(lifecycle_);
    if (!thread_.joinable()) {
        return;
    }
    const uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(wakeFd_, &one, sizeof(one));
    thread_.join();
    ::close(listenFd_);
    ::close(wakeFd_);
    listenFd_ = -1;
    wakeFd_ = -1;
    listening_ = false;
    std::error_code ignored;
    std::filesystem::remove(options_.endpoint.socket, ignored);
    std::filesystem::remove(options_.endpoint.pidfile, ignored);
}

void MCPSocketListener::acceptLoop(int listenFd, int wakeFd) {
    while (waitForConnection(listenFd, wakeFd)) {
        acceptPending(listenFd);
    }
}

void MCPSocketListener::acceptPending(int listenFd) {
    const uid_t allowed = options_.allowedUser.value_or(::geteuid());
    for (;;) {
        const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;  // nothing left to accept (or a transient shortage): wait for the next wake
        }
        auto connection = std::make_shared<UnixSocket>(fd);
        connection->setBlocking(true);
        connection->setTimeouts(options_.socketTimeout);
        const auto peer = connection->peerUserID();
        if (!peer || *peer != allowed) {
            log_.log(options_.rejectedText);
            continue;
        }
        const std::size_t waiting = pending_->load();
        if (waiting >= options_.maxPending) {
            connection->writeAll(options_.busyAnswer(waiting));
            connection->shutdownWrite();
            continue;
        }
        ++*pending_;
        work_->post([this, connection, pending = pending_]() mutable {
            try {
                options_.handle(*connection);
            } catch (const std::exception& error) {
                log_.log(std::string("Connection handler failed: ") + error.what());
            }
            connection.reset();
            --*pending;
        });
    }
}

}  // namespace orvex::mcp
