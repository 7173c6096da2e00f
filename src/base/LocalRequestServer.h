#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/RunLoop.h"

namespace orvex {

// One request line read from a local connection.
struct LocalRequest {
    std::string line;  // the bytes before the first line feed, a carriage return dropped
    bool tooLong = false;
};

// Serves a local socket that carries one request line and one answer per connection, for every
// local listener of the product (the daemon's control socket, the bridge and approval sockets).
// The socket is owner-only (see OwnerOnlySocket.h) and each peer's user is checked on accept.
//
// All connections are read and written on the loop, which waits on all of them at once with
// everything else, so a client that trickles its request, or never reads its answer, delays
// nobody else: each request must be complete within `requestDeadline` of the accept, and a
// client that takes no part of its answer for `replyDeadline` is dropped, so that an answer of
// any length reaches a client that keeps reading (timers of the loop's clock). A connection
// that closes (or runs out of time) before its request is complete costs nothing and reaches no
// handler, so status probes never count against a service's limits. Bytes the client sends after
// its line are read and dropped before the connection closes, so the answer reaches the client
// instead of a reset.
//
// Threads: start() and stop() from one thread at a time (stop() waits for a request being handed
// over on the loop). `onRequest` runs on the loop and must not block; the Reply it gets may be
// called later from any thread, once. The loop must outlive the server.
class LocalRequestServer {
  public:
    // Sends `answer` (exactly these bytes; an empty one sends nothing) and closes the connection.
    // Later calls, and calls after the server stopped, do nothing.
    using Reply = std::function<void(std::string answer)>;

    struct Options {
        std::filesystem::path socket;
        // Room for the connections that may arrive at once before the loop accepts them.
        int backlog = 64;
        // Connections open at once; further ones wait in the backlog until one closes.
        std::size_t maxConnections = 64;
        std::size_t maxRequestBytes = 64 * 1024;
        std::chrono::milliseconds requestDeadline{5000};
        std::chrono::milliseconds replyDeadline{5000};
        // The user allowed to connect; this process's own when not set.
        std::optional<uid_t> allowedUser;
        // Called for a peer of another user; what it returns is sent before closing (empty:
        // nothing).
        std::function<std::string()> onRejectedPeer;
        std::function<void(LocalRequest request, Reply reply)> onRequest;
    };

    LocalRequestServer(RunLoop& loop, Options options);
    // Stops serving.
    ~LocalRequestServer();
    LocalRequestServer(const LocalRequestServer&) = delete;
    LocalRequestServer& operator=(const LocalRequestServer&) = delete;

    // Makes the owner-only folder and socket and starts serving; a socket file already at the
    // path must have been cleared by the caller. Throws OwnerOnlySocketError with the reason.
    void start();
    // Stops serving, closes every connection (answers not yet given are dropped) and removes
    // the socket file. Safe to call twice.
    void stop();
    bool isListening() const { return core_ != nullptr; }

  private:
    class Core;

    RunLoop& loop_;
    Options options_;
    std::shared_ptr<Core> core_;
};

}  // namespace orvex
