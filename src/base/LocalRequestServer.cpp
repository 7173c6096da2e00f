#include "base/LocalRequestServer.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>

#include "base/OwnerOnlySocket.h"
#include "base/RequestLineFramer.h"

namespace orvex {

// Every connection's state, served by watches and timers of the loop. The mutex guards it
// against stop() from another thread; the handler and the replies run without it.
class LocalRequestServer::Core : public std::enable_shared_from_this<Core> {
  public:
    Core(RunLoop& loop, const Options& options, int listenFd)
        : loop_(loop), options_(options), listenFd_(listenFd) {}

    void start() {
        listenWatch_ =
            loop_.watch(listenFd_, FdEvents::readable, [weak = weak_from_this()](FdEvents) {
                if (const auto core = weak.lock()) {
                    core->acceptPending();
                }
            });
    }

    void stop() {
        std::unique_lock lock(mutex_);
        stopped_ = true;
        // A request being handed over on the loop finishes first, so that nothing reaches the
        // owner's handler once stop() returns.
        if (!loop_.isCurrent()) {
            handedOver_.wait(lock, [this] { return handing_ == 0; });
        }
        listenWatch_.cancel();
        ::close(listenFd_);
        for (auto& [id, connection] : connections_) {
            connection.watch.cancel();
            connection.deadline.cancel();
            ::close(connection.fd);
        }
        connections_.clear();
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
        WatchHandle watch;
        TimerHandle deadline;
    };

    void acceptPending() {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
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
            const std::uint64_t id = nextID_++;
            Connection connection(options_.maxRequestBytes);
            connection.fd = fd;
            connection.watch =
                loop_.watch(fd, FdEvents::readable, [weak = weak_from_this(), id](FdEvents) {
                    if (const auto core = weak.lock()) {
                        core->serve(id);
                    }
                });
            connection.deadline = expireAfter(id, options_.requestDeadline);
            connections_.emplace(id, std::move(connection));
        }
        // Full: further connections wait in the backlog until one closes.
        listenWatch_.setEvents(FdEvents::none);
        listenPaused_ = true;
    }

    TimerHandle expireAfter(std::uint64_t id, std::chrono::milliseconds delay) {
        return loop_.asyncAfter(delay, [weak = weak_from_this(), id] {
            if (const auto core = weak.lock()) {
                core->expire(id);
            }
        });
    }

    void serve(std::uint64_t id) {
        std::optional<LocalRequest> request;
        {
            std::lock_guard lock(mutex_);
            const auto found = connections_.find(id);
            if (stopped_ || found == connections_.end()) {
                return;
            }
            if (found->second.state == State::reading) {
                request = read(id, found->second);
                if (request) {
                    ++handing_;
                }
            } else if (found->second.state == State::writing) {
                write(id, found->second);
            }
        }
        if (request) {
            handOver(id, std::move(*request));
        }
    }

    // The request once it is complete; nothing while more is to come or the connection closed.
    std::optional<LocalRequest> read(std::uint64_t id, Connection& connection) {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t count = ::recv(connection.fd, buffer, sizeof(buffer), 0);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return std::nullopt;
            }
            if (count <= 0) {
                // Closed (or failed) before the request was complete: nothing to answer.
                if (count < 0 ||
                    connection.framer.finish() != RequestLineFramer::Status::complete) {
                    close(id);
                    return std::nullopt;
                }
                break;
            }
            if (connection.framer.append(
                    std::string_view(buffer, static_cast<std::size_t>(count))) !=
                RequestLineFramer::Status::needMore) {
                break;
            }
        }
        // The answer's deadline starts when it is given; until then the connection waits.
        connection.state = State::awaitingReply;
        connection.watch.setEvents(FdEvents::none);
        connection.deadline.cancel();
        return LocalRequest{connection.framer.line(),
                            connection.framer.status() == RequestLineFramer::Status::tooLong};
    }

    void handOver(std::uint64_t id, LocalRequest request) {
        Reply reply = [weak = weak_from_this(), &loop = loop_, id](std::string answer) {
            if (weak.expired()) {
                return;
            }
            loop.post([weak, id, answer = std::move(answer)]() mutable {
                if (const auto core = weak.lock()) {
                    core->answer(id, std::move(answer));
                }
            });
        };
        bool failed = false;
        try {
            options_.onRequest(std::move(request), std::move(reply));
        } catch (...) {
            failed = true;
        }
        std::lock_guard lock(mutex_);
        if (failed && !stopped_ && connections_.contains(id)) {
            // A handler that could not even take the request leaves the client nothing to read.
            close(id);
        }
        --handing_;
        handedOver_.notify_all();
    }

    void answer(std::uint64_t id, std::string answer) {
        std::lock_guard lock(mutex_);
        const auto found = connections_.find(id);
        if (stopped_ || found == connections_.end() ||
            found->second.state != State::awaitingReply) {
            return;
        }
        Connection& connection = found->second;
        if (answer.empty()) {
            finish(id);
            return;
        }
        connection.state = State::writing;
        connection.answer = std::move(answer);
        connection.deadline = expireAfter(id, options_.replyDeadline);
        connection.watch.setEvents(FdEvents::writable);
        write(id, connection);
    }

    void write(std::uint64_t id, Connection& connection) {
        const std::size_t before = connection.written;
        // A long answer is given time as long as the client keeps taking it.
        const auto keepDeadlineOnProgress = [&] {
            if (connection.written != before) {
                connection.deadline.cancel();
                connection.deadline = expireAfter(id, options_.replyDeadline);
            }
        };
        while (connection.written < connection.answer.size()) {
            const ssize_t count =
                ::send(connection.fd, connection.answer.data() + connection.written,
                       connection.answer.size() - connection.written, MSG_NOSIGNAL);
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                keepDeadlineOnProgress();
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

    void expire(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        const auto found = connections_.find(id);
        if (!stopped_ && found != connections_.end() &&
            found->second.state != State::awaitingReply) {
            close(id);
        }
    }

    void close(std::uint64_t id) {
        Connection& connection = connections_.at(id);
        connection.watch.cancel();
        connection.deadline.cancel();
        ::close(connection.fd);
        connections_.erase(id);
        if (listenPaused_) {
            listenWatch_.setEvents(FdEvents::readable);
            listenPaused_ = false;
        }
    }

    RunLoop& loop_;
    const Options options_;
    const int listenFd_;
    std::mutex mutex_;
    std::condition_variable handedOver_;
    bool stopped_ = false;
    int handing_ = 0;  // requests being handed to onRequest right now
    bool listenPaused_ = false;
    WatchHandle listenWatch_;
    std::map<std::uint64_t, Connection> connections_;
    std::uint64_t nextID_ = 1;
};

LocalRequestServer::LocalRequestServer(RunLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)) {}

LocalRequestServer::~LocalRequestServer() {
    stop();
}

void LocalRequestServer::start() {
    if (isListening()) {
        return;
    }
    prepareOwnerOnlyFolder(options_.socket.parent_path());
    const int listenFd = listenOwnerOnly(options_.socket, options_.backlog);
    const int flags = ::fcntl(listenFd, F_GETFL);
    if (flags < 0 || ::fcntl(listenFd, F_SETFL, flags | O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(listenFd);
        ::unlink(options_.socket.c_str());
        throw OwnerOnlySocketError("cannot serve " + options_.socket.string() + ": " +
                                   std::strerror(error));
    }
    auto core = std::make_shared<Core>(loop_, options_, listenFd);
    try {
        core->start();
    } catch (const std::system_error& error) {
        ::close(listenFd);
        ::unlink(options_.socket.c_str());
        throw OwnerOnlySocketError("cannot serve " + options_.socket.string() + ": " +
                                   error.what());
    }
    core_ = std::move(core);
}

void LocalRequestServer::stop() {
    if (!core_) {
        return;
    }
    core_->stop();
    core_.reset();
    ::unlink(options_.socket.c_str());
}

}  // namespace orvex
