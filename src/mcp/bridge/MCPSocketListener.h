#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/LocalRequestServer.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "base/ThreadQueue.h"
#include "mcp/protocol/MCPSocketEndpoint.h"

namespace orvex::mcp {

// A local socket of the application that only its own user may use (folder 0700, socket 0600,
// every peer's user checked), carrying one request line and one answer per connection. Requests
// are read on the main loop, all connections at once, so a slow client holds up nobody;
// complete requests are handled one after another on a serial queue. Past `maxPending`
// requests waiting or in hand, a request gets the busy answer at once. Only complete requests
// count: a connection that closes without sending (a status probe) costs nothing.
//
// Threads: start() and stop() are called by the host (any one thread at a time). The handler
// runs on the serial queue; the busy answer on the main loop, which must outlive the listener.
class MCPSocketListener {
  public:
    struct Options {
        MCPSocketEndpoint endpoint;
        std::string component;      // "MCPBridge": the log lines' component
        std::string listeningText;  // followed by the socket path
        std::string rejectedText;   // a connection from another user
        std::string queueLabel;     // the serial queue that handles requests
        std::size_t maxPending = 4;
        std::size_t maxRequestBytes = 65536;
        // How long a client has to send its request, and to take its answer.
        Duration socketTimeout = std::chrono::seconds(5);
        // The answer to a request over the limit, given how many are waiting.
        std::function<std::string(std::size_t pending, const LocalRequest& request)> busyAnswer;
        // The answer to one request, on the serial queue; an empty one closes without answering.
        std::function<std::string(const LocalRequest& request)> handle;
        // The user allowed to connect; this process's own when not set.
        std::optional<uid_t> allowedUser;
    };

    MCPSocketListener(RunLoop& loop, Options options);
    ~MCPSocketListener();
    MCPSocketListener(const MCPSocketListener&) = delete;
    MCPSocketListener& operator=(const MCPSocketListener&) = delete;

    // Tears down any previous listener and listens afresh; false when the socket could not be
    // set up (the service then stays down).
    bool start();
    // Stops listening and deletes the socket and pid files. Requests already handed to the queue
    // are still handled, but their answers are dropped.
    void stop();
    bool isListening() const { return listening_.load(); }
    std::size_t pendingCount() const { return pending_->load(); }

  private:
    void take(LocalRequest request, LocalRequestServer::Reply reply);

    RunLoop& loop_;
    Options options_;
    Logger log_;
    std::mutex lifecycle_;
    std::atomic<bool> listening_{false};
    std::unique_ptr<LocalRequestServer> server_;
    std::shared_ptr<std::atomic<std::size_t>> pending_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    // Last member: destroyed first, so handlers still queued finish while the rest is intact.
    std::unique_ptr<SerialQueue> work_;
};

}  // namespace orvex::mcp
