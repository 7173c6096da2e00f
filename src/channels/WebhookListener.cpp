#include "channels/WebhookListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <map>
#include <system_error>

namespace orvex {

// The listening socket and every connection, served by watches and timers of the loop.
class WebhookListener::Core : public std::enable_shared_from_this<Core> {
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
        stopped_ = true;
        listenWatch_.cancel();
        roomTimer_.cancel();
        ::close(listenFd_);
        for (auto& [id, connection] : connections_) {
            connection.watch.cancel();
            connection.deadline.cancel();
            ::close(connection.fd);
        }
        connections_.clear();
    }

  private:
    enum class Phase { reading, writing, draining };

    struct Connection {
        explicit Connection(const WebhookRequestLimits& limits) : reader(limits) {}

        int fd = -1;
        Phase phase = Phase::reading;
        // When the connection was accepted, or its answer began: the start of its turn.
        MonotonicTime since{};
        bool receivedAny = false;
        WebhookRequestReader reader;
        std::string answer;
        std::size_t written = 0;
        WatchHandle watch;
        TimerHandle deadline;
    };

    void acceptPending() {
        // A full backlog is taken a round of slots at a time, so that other work of the loop
        // gets its turn in between.
        for (std::size_t round = 0; round < options_.maxConnections && !stopped_; ++round) {
            if (connections_.size() >= options_.maxConnections) {
                if (!connectionWaiting()) {
                    return;
                }
                if (!makeRoom()) {
                    // The newcomers wait in the backlog until a slot is given up.
                    pauseListening();
                    return;
                }
            }
            const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) {
                    continue;
                }
                return;
            }
            admit(fd);
        }
    }

    bool connectionWaiting() const {
        pollfd listening{.fd = listenFd_, .events = POLLIN, .revents = 0};
        return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN) != 0;
    }

    // Frees a slot for a connection that waits: one whose answer is out, else the one whose turn
    // began longest ago, once it has had `yieldSlotAfter`. False when every slot holder is still
    // within its time; a timer then tries again when the first of them runs out.
    bool makeRoom() {
        for (const auto& [id, connection] : connections_) {
            if (connection.phase == Phase::draining) {
                close(id);
                return true;
            }
        }
        const auto oldest = std::min_element(
            connections_.begin(), connections_.end(),
            [](const auto& a, const auto& b) { return a.second.since < b.second.since; });
        const MonotonicTime turnEnds = oldest->second.since + options_.yieldSlotAfter;
        if (loop_.clock().now() >= turnEnds) {
            yieldSlot(oldest->first, oldest->second);
            return true;
        }
        roomTimer_.cancel();
        roomTimer_ = loop_.asyncAfter(turnEnds - loop_.clock().now(), [weak = weak_from_this()] {
            if (const auto core = weak.lock()) {
                core->acceptPending();
            }
        });
        return false;
    }

    // Closes a connection that held its slot too long: a client that sent part of a request is
    // told the listener is busy, as far as its socket takes the answer at once.
    void yieldSlot(uint64_t id, Connection& connection) {
        if (connection.phase == Phase::reading && connection.receivedAny) {
            const std::string busy = WebhookAnswers::busy().httpText();
            (void)::send(connection.fd, busy.data(), busy.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(connection.fd, SHUT_WR);
            discardReadable(connection.fd);
        }
        close(id);
    }

    void pauseListening() {
        if (!listenPaused_) {
            listenWatch_.setEvents(FdEvents::none);
            listenPaused_ = true;
        }
    }

    void resumeListening() {
        if (listenPaused_ && !stopped_) {
            listenWatch_.setEvents(FdEvents::readable);
            listenPaused_ = false;
        }
    }

    void admit(int fd) {
        const uint64_t id = nextID_++;
        auto [entry, inserted] = connections_.try_emplace(id, options_.limits);
        Connection& connection = entry->second;
        connection.fd = fd;
        connection.since = loop_.clock().now();
        const std::weak_ptr<Core> weak = weak_from_this();
        connection.watch = loop_.watch(fd, FdEvents::readable, [weak, id](FdEvents ready) {
            if (const auto core = weak.lock()) {
                core->serve(id, ready);
            }
        });
        connection.deadline = loop_.asyncAfter(options_.deadline, [weak, id] {
            if (const auto core = weak.lock()) {
                core->deadlinePassed(id);
            }
        });
        // A request sent along with the connection is served at once, before later arrivals
        // compete for its slot.
        readRequest(id, connection);
    }

    void serve(uint64_t id, FdEvents ready) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) {
            return;
        }
        Connection& connection = found->second;
        switch (connection.phase) {
            case Phase::reading:
                readRequest(id, connection);
                break;
            case Phase::writing:
                if (any(ready & FdEvents::closed)) {
                    close(id);
                } else {
                    writeAnswer(id, connection);
                }
                break;
            case Phase::draining:
                drain(id, connection);
                break;
        }
    }

    void readRequest(uint64_t id, Connection& connection) {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t count = ::recv(connection.fd, buffer.data(), buffer.size(), 0);
            if (count > 0) {
                connection.receivedAny = true;
                if (connection.reader.feed(std::string_view(buffer.data(), count)) !=
                    WebhookRequestReader::State::needMore) {
                    break;
                }
                continue;
            }
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                return;
            }
            if (count < 0 || !connection.receivedAny) {
                // A reset, or a peer that only probed the port: nobody to answer.
                close(id);
                return;
            }
            connection.reader.finish();
            break;
        }
        switch (connection.reader.state()) {
            case WebhookRequestReader::State::complete: {
                const WebhookAnswer answer = options_.onRequest(connection.reader.request());
                // The handler may have stopped the listener (a message that stops the engine).
                const auto still = connections_.find(id);
                if (stopped_ || still == connections_.end()) {
                    return;
                }
                respond(id, still->second, answer);
                break;
            }
            case WebhookRequestReader::State::tooLarge:
                respond(id, connection, WebhookAnswers::tooLarge());
                break;
            case WebhookRequestReader::State::malformed:
                respond(id, connection, WebhookAnswers::malformed());
                break;
            case WebhookRequestReader::State::transferCoded:
                respond(id, connection, WebhookAnswers::chunkedNotSupported());
                break;
            case WebhookRequestReader::State::needMore:
                break;
        }
    }

    void deadlinePassed(uint64_t id) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) {
            return;
        }
        Connection& connection = found->second;
        if (connection.phase == Phase::reading && connection.receivedAny) {
            respond(id, connection, WebhookAnswers::timedOut());
        } else {
            close(id);
        }
    }

    void respond(uint64_t id, Connection& connection, const WebhookAnswer& answer) {
        connection.phase = Phase::writing;
        connection.since = loop_.clock().now();
        connection.answer = answer.httpText();
        connection.watch.setEvents(FdEvents::writable);
        // The answer gets a fresh, short bound of its own: a client that does not read it is
        // dropped, one that does gets it whatever its request cost.
        connection.deadline.cancel();
        connection.deadline = loop_.asyncAfter(options_.deadline, [weak = weak_from_this(), id] {
            if (const auto core = weak.lock()) {
                core->close(id);
            }
        });
        writeAnswer(id, connection);
    }

    void writeAnswer(uint64_t id, Connection& connection) {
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
            if (count <= 0) {
                close(id);
                return;
            }
            connection.written += static_cast<std::size_t>(count);
        }
        // What the client still sends (the rest of a refused body) is read and dropped until it
        // closes, so that the answer reaches it instead of a reset.
        ::shutdown(connection.fd, SHUT_WR);
        connection.phase = Phase::draining;
        connection.watch.setEvents(FdEvents::readable);
        // Its slot is free for anyone who waits.
        resumeListening();
        drain(id, connection);
    }

    void drain(uint64_t id, Connection& connection) {
        if (!discardReadable(connection.fd)) {
            close(id);
        }
    }

    // Reads and drops what the peer has sent so far; false once it has closed (or failed).
    static bool discardReadable(int fd) {
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t count = ::recv(fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
            if (count > 0 || (count < 0 && errno == EINTR)) {
                continue;
            }
            return count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
    }

    void close(uint64_t id) {
        const auto found = connections_.find(id);
        if (found == connections_.end()) {
            return;
        }
        found->second.watch.cancel();
        found->second.deadline.cancel();
        ::close(found->second.fd);
        connections_.erase(found);
        resumeListening();
    }

    RunLoop& loop_;
    // A copy: a handler may destroy the listener while the core still finishes its callback.
    const Options options_;
    int listenFd_;
    bool stopped_ = false;
    WatchHandle listenWatch_;
    bool listenPaused_ = false;
    // Tries again to make room when the first slot holder's time runs out.
    TimerHandle roomTimer_;
    std::map<uint64_t, Connection> connections_;
    uint64_t nextID_ = 0;
};

WebhookListener::WebhookListener(RunLoop& loop, Options options)
    : loop_(loop), options_(std::move(options)) {}

WebhookListener::~WebhookListener() {
    stop();
}

void WebhookListener::start() {
    if (core_) {
        return;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        throw std::system_error(errno, std::generic_category(), "socket");
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    address.sin_addr.s_addr = htonl(options_.loopbackOnly ? INADDR_LOOPBACK : INADDR_ANY);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, options_.backlog) != 0) {
        const int error = errno;
        ::close(fd);
        throw std::system_error(error, std::generic_category(),
                                "port " + std::to_string(options_.port));
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    boundPort_ = ntohs(address.sin_port);
    core_ = std::make_shared<Core>(loop_, options_, fd);
    core_->start();
}

void WebhookListener::stop() {
    if (core_) {
        core_->stop();
        core_.reset();
    }
}

}  // namespace orvex
