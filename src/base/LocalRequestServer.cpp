#include "base/LocalRequestServer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "base/OwnerOnlySocket.h"
#include "base/RequestLineFramer.h"

namespace orvex {

using SteadyTime = std::chrono::steady_clock::time_point;

// What the server's thread and the replies given on other threads share. A reply that arrives
// after the server stopped (or restarted with a new one of these) finds `stopping` and is dropped.
struct LocalRequestServer::Shared {
    std::mutex mutex;
    std::deque<std::pair<std::uint64_t, std::string>> replies;
    bool stopping = false;
    int wakeFd = -1;

    ~Shared() {
        if (wakeFd >= 0) {
            ::close(wakeFd);
        }
    }

    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(wakeFd, &one, sizeof(one));
    }
};

// The server's thread: every connection's state, and the one poll over all of them.
class LocalRequestServer::Loop {
  public:
    Loop(const Options& options, std::shared_ptr<Shared> shared, int listenFd)
        : options_(options), shared_(std::move(shared)), listenFd_(listenFd) {}

    ~Loop() {
        for (auto& [id, connection] : connections_) {
            ::close(connection.fd);
        }
        ::close(listenFd_);
    }

    void run() {
        while (waitOnce()) {
        }
    }

  private:
    enum class State { reading, awaitingReply, writing };

    struct Connection {
        explicit Connection(std::size_t maxRequestBytes) : framer(maxRequestBytes) {}

        int fd = -1;
        State state = State::reading;
        RequestLineFramer framer;
        std::string answer;
        std::size_t written = 0;
        SteadyTime deadline;
    };

    // One turn: wait for any descriptor or the nearest deadline, then serve what is ready.
    // False once the server is to stop.
    bool waitOnce() {
        std::vector<pollfd> fds;
        std::vector<std::uint64_t> ids;
        fds.push_back({shared_->wakeFd, POLLIN, 0});
        const bool roomForMore = connections_.size() < options_.maxConnections;
        fds.push_back({roomForMore ? listenFd_ : -1, POLLIN, 0});
        SteadyTime nearest = SteadyTime::max();
        for (const auto& [id, connection] : connections_) {
            if (connection.state == State::awaitingReply) {
                continue;
            }
            fds.push_back(
                {connection.fd,
                 static_cast<short>(connection.state == State::reading ? POLLIN : POLLOUT), 0});
            ids.push_back(id);
            nearest = std::min(nearest, connection.deadline);
        }
        int timeout = -1;
        if (nearest != SteadyTime::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(
                nearest - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 60'000));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) {
            return false;
        }
        if (fds[0].revents != 0 && !takeReplies()) {
            return false;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            acceptPending();
        }
        for (std::size_t index = 0; index < ids.size(); ++index) {
            if (fds[index + 2].revents != 0) {
                serve(ids[index]);
            }
        }
        closeExpired();
        return true;
    }

    bool takeReplies() {
        std::uint64_t count = 0;
        [[maybe_unused]] const auto drained = ::read(shared_->wakeFd, &count, sizeof(count));
        std::deque<std::pair<std::uint64_t, std::string>> replies;
        {
            std::lock_guard lock(shared_->mutex);
            if (shared_->stopping) {
                return false;
            }
            replies.swap(shared_->replies);
        }
        for (auto& [id, answer] : replies) {
            const auto found = connections_.find(id);
            if (found == connections_.end() || found->second.state != State::awaitingReply) {
                continue;
            }
            Connection& connection = found->second;
            if (answer.empty()) {
                finish(id);
                continue;
            }
            connection.state = State::writing;
            connection.answer = std::move(answer);
            connection.deadline = std::chrono::steady_clock::now() + options_.replyDeadline;
            serve(id);
        }
        return true;
    }

    void acceptPending() {
        const uid_t allowed = options_.allowedUser.value_or(::geteuid());
        while (connections_.size() < options_.maxConnections) {
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;  // nothing left to accept, or a passing shortage: the next turn retries
            }
            ucred peer{};
            socklen_t length = sizeof(peer);
            if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 ||
                peer.uid != allowed) {
                const std::string refusal =
                    options_.onRejectedPeer ? options_.onRejectedPeer() : "";
                (void)::send(fd, refusal.data(), refusal.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
                ::close(fd);
                continue;
            }
            Connection connection(options_.maxRequestBytes);
            connection.fd = fd;
            connection.deadline = std::chrono::steady_clock::now() + options_.requestDeadline;
            connections_.emplace(nextID_++, std::move(connection));
        }
    }

    void serve(std::uint64_t id) {
        Connection& connection = connections_.at(id);
        if (connection.state == State::reading) {
            read(id, connection);
        } else if (connection.state == State::writing) {
            write(id, connection);
        }
    }

    void read(std::uint64_t id, Connection& connection) {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t count = ::recv(connection.fd, buffer, sizeof(buffer), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            if (count <= 0) {
                // Closed (or failed) before the request was complete: nothing to answer.
                if (count < 0 ||
                    connection.framer.finish() != RequestLineFramer::Status::complete) {
                    close(id);
                    return;
                }
                break;
            }
            if (connection.framer.append(
                    std::string_view(buffer, static_cast<std::size_t>(count))) !=
                RequestLineFramer::Status::needMore) {
                break;
            }
        }
        connection.state = State::awaitingReply;
        LocalRequest request{connection.framer.line(),
                             connection.framer.status() == RequestLineFramer::Status::tooLong};
        std::weak_ptr<Shared> weakShared = shared_;
        Reply reply = [weakShared, id](std::string answer) {
            const auto shared = weakShared.lock();
            if (!shared) {
                return;
            }
            {
                std::lock_guard lock(shared->mutex);
                if (shared->stopping) {
                    return;
                }
                shared->replies.emplace_back(id, std::move(answer));
            }
            shared->wake();
        };
        try {
            options_.onRequest(std::move(request), std::move(reply));
        } catch (...) {
            // A handler that could not even take the request leaves the client nothing to read.
            close(id);
        }
    }

    void write(std::uint64_t id, Connection& connection) {
        while (connection.written < connection.answer.size()) {
            const ssize_t count =
                ::send(connection.fd, connection.answer.data() + connection.written,
                       connection.answer.size() - connection.written, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            if (count < 0) {
                close(id);  // the client went away
                return;
            }
            connection.written += static_cast<std::size_t>(count);
        }
        finish(id);
    }

    // Ends a connection whose answer is sent: whatever the client sent after its line is read
    // first, since closing over unread bytes resets the connection and the client would lose
    // the answer.
    void finish(std::uint64_t id) {
        const int fd = connections_.at(id).fd;
        ::shutdown(fd, SHUT_WR);
        char buffer[4096];
        while (::recv(fd, buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
        }
        close(id);
    }

    void close(std::uint64_t id) {
        ::close(connections_.at(id).fd);
        connections_.erase(id);
    }

    void closeExpired() {
        const SteadyTime now = std::chrono::steady_clock::now();
        for (auto it = connections_.begin(); it != connections_.end();) {
            if (it->second.state != State::awaitingReply && it->second.deadline <= now) {
                ::close(it->second.fd);
                it = connections_.erase(it);
            } else {
                ++it;
            }
        }
    }

    const Options& options_;
    std::shared_ptr<Shared> shared_;
    int listenFd_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t nextID_ = 1;
};

LocalRequestServer::LocalRequestServer(Options options) : options_(std::move(options)) {}

LocalRequestServer::~LocalRequestServer() {
    stop();
}

void LocalRequestServer::start() {
    if (isListening()) {
        return;
    }
    prepareOwnerOnlyFolder(options_.socket.parent_path());
    const int listenFd = listenOwnerOnly(options_.socket, options_.backlog);
    auto shared = std::make_shared<Shared>();
    shared->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    const int flags = ::fcntl(listenFd, F_GETFL);
    if (shared->wakeFd < 0 || flags < 0 || ::fcntl(listenFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(listenFd);
        ::unlink(options_.socket.c_str());
        throw OwnerOnlySocketError("cannot serve " + options_.socket.string() + ": " +
                                   std::strerror(error));
    }
    shared_ = shared;
    thread_ = std::thread([this, shared, listenFd] { Loop(options_, shared, listenFd).run(); });
}

void LocalRequestServer::stop() {
    if (!thread_.joinable()) {
        return;
    }
    {
        std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
    }
    shared_->wake();
    thread_.join();
    shared_.reset();
    ::unlink(options_.socket.c_str());
}

}  // namespace orvex
