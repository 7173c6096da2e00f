/*
 * Connects a LocalRequestServer, which delivers complete requests, with a serial queue, which
 * answers them. start() sets up the server with callbacks into this object; each request passes
 * through take(), which either gives the busy answer at once or posts the work to the queue. An
 * atomic counter, raised in take() and lowered by the queued work, limits how much may pile up.
 * The lifecycle mutex guards the server while it is replaced or torn down, and the queue lives on
 * across restarts.
 */
#include "mcp/bridge/MCPSocketListener.h"

#include <unistd.h>

#include "base/AtomicFile.h"
#include "base/OwnerOnlySocket.h"

namespace orvex::mcp {

// Members are initialized in the order the class declares them, so `options_` has to stay declared
// before `log_` and `work_`, which read the moved-in options. Nothing listens until start() is
// called; the queue exists from here on.
MCPSocketListener::MCPSocketListener(RunLoop& loop, Options options)
    : loop_(loop),
      options_(std::move(options)),
      log_(options_.component),
      work_(std::make_unique<SerialQueue>(options_.queueLabel)) {}

MCPSocketListener::~MCPSocketListener() {
    // Stopping comes first so that no new request is posted while the queue goes away. Queued work
    // uses `options_` and `log_` through `this`, so the queue must be gone before those members
    // are destroyed.
    stop();
    work_.reset();
}

bool MCPSocketListener::start() {
    // Called before the mutex is taken, because stop() locks the same non-recursive mutex and
    // would deadlock inside the guarded part.
    stop();
    std::lock_guard lock(lifecycle_);
    const auto& endpoint = options_.endpoint;
    std::error_code ignored;
    // Removes files left behind by a process that ended without stop(); a socket cannot be bound
    // to a path that already exists. A missing file is the normal case, so the result is ignored.
    std::filesystem::remove(endpoint.socket, ignored);
    std::filesystem::remove(endpoint.pidfile, ignored);

    // Both deadlines get the same value, cut to whole milliseconds: the default of 5 seconds
    // becomes 5000.
    const auto timeout =
        std::chrono::duration_cast<std::chrono::milliseconds>(options_.socketTimeout);
    LocalRequestServer::Options server;
    server.socket = endpoint.socket;
    server.maxRequestBytes = options_.maxRequestBytes;
    server.requestDeadline = timeout;
    server.replyDeadline = timeout;
    server.allowedUser = options_.allowedUser;
    // This callback and the next hold a bare `this`, so the server must not outlive the listener;
    // the destructor's call to stop() sees to that.
    server.onRejectedPeer = [this] {
        log_.log(options_.rejectedText);
        return std::string();
    };
    server.onRequest = [this](LocalRequest request, LocalRequestServer::Reply reply) {
        take(std::move(request), std::move(reply));
    };
    // Kept in a local variable until it has started. On failure `server_` stays null, so
    // isListening() is false and a later stop() has nothing to do.
    auto started = std::make_unique<LocalRequestServer>(loop_, std::move(server));
    try {
        // Only OwnerOnlySocketError is turned into a logged message and false; another kind of
        // exception passes on to the caller, with `server_` still null.
        started->start();
    } catch (const OwnerOnlySocketError& error) {
        log_.log(error.what());
        return false;
    }
    // Written after the server has started, so a process whose socket could not be set up leaves
    // no pid file. The content is the bare number, such as "4242" with no newline. A failed write
    // is only logged, and the service goes on without the file.
    try {
        writeFileAtomically(endpoint.pidfile, std::to_string(::getpid()), kOwnerReadWrite);
    } catch (const std::exception& error) {
        log_.log(std::string("Cannot write the pid file: ") + error.what());
    }
    server_ = std::move(started);
    listening_ = true;
    log_.log(options_.listeningText + endpoint.socket.native());
    return true;
}

void MCPSocketListener::stop() {
    std::lock_guard lock(lifecycle_);
    // Makes repeated calls harmless, including the one start() makes before the first server
    // exists and the one in the destructor.
    if (!server_) {
        return;
    }
    server_->stop();
    server_.reset();
    // Only the flag and the server change here. The queue and the pending count are left alone, so
    // requests accepted before the stop still count against the limit after a restart until they
    // have been handled.
    listening_ = false;
    std::error_code ignored;
    std::filesystem::remove(options_.endpoint.pidfile, ignored);
}

void MCPSocketListener::take(LocalRequest request, LocalRequestServer::Reply reply) {
    // The test and the increment below are separate steps, which holds the limit only because
    // requests arrive on one thread, the main loop. The queue can at most lower the count in
    // between.
    const std::size_t waiting = pending_->load();
    // The count covers the request in hand as well as those waiting. With the default limit of 4,
    // a request that finds 4 pending is answered with busyAnswer(4, request) and never reaches the
    // queue.
    if (waiting >= options_.maxPending) {
        reply(options_.busyAnswer(waiting, request));
        return;
    }
    // Raised before the work is posted: the queue may run it at once, and a decrement that came
    // first would wrap the unsigned count to a huge value and make every request look over the
    // limit.
    ++*pending_;
    // The request and the reply move into the work, since take() returns before it runs. The
    // counter is captured as a shared pointer, so the work holds its own share of it.
    work_->post([this, request = std::move(request), reply = std::move(reply), pending = pending_] {
        std::string answer;
        // An exception must not escape into the queue's thread. After one, `answer` is still
        // empty, which closes the connection without answering, and the count is still lowered
        // below.
        try {
            answer = options_.handle(request);
        } catch (const std::exception& error) {
            log_.log(std::string("Request handler failed: ") + error.what());
        }
        // Lowered before the answer goes out, so a client that sends its next request as soon as
        // it has the answer finds its place free again.
        --*pending;
        reply(std::move(answer));
    });
}

}  // namespace orvex::mcp
