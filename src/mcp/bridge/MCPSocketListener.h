#pragma once

#include <sys/types.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/Clock.h"
#include "base/SystemLog.h"
#include "base/ThreadQueue.h"
#include "mcp/protocol/MCPSocketEndpoint.h"
#include "mcp/protocol/UnixSocket.h"

namespace orvex::mcp {

// A local socket of the application that only its own user may use: the folder is 0700, the
// socket 0600 (created under umask 077), and every accepted peer's user id is checked. A few
// connections are handled at a time, one after another on a serial queue; the rest are told
// the service is busy at once. The listening socket is served by one thread of its own.
//
// Threads: start() and stop() are called by the host (any one thread at a time). The handler
// and the busy answer run on the listener's threads.
class MCPSocketListener {
  public:
    struct Options {
        MCPSocketEndpoint endpoint;
        std::string component;      // "MCPBridge": the log lines' component
        std::string listeningText;  // followed by the socket path
        std::string rejectedText;   // a connection from another user
        std::string queueLabel;     // the serial queue that handles connections
        std::size_t maxPending = 4;
        Duration socketTimeout = std::chrono::seconds(5);
        // The answer for a connection over the limit, given how many are waiting.
        std::function<std::string(std::size_t pending)> busyAnswer;
        // Handles one accepted connection on the serial queue; the socket closes afterwards.
        std::function<void(UnixSocket& connection)> handle;
        // The user allowed to connect; this process's own when not set.
        std::optional<uid_t> allowedUser;
    };

    explicit MCPSocketListener(Options options);
    ~MCPSocketListener();
    MCPSocketListener(const MCPSocketListener&) = delete;
    MCPSocketListener& operator=(const MCPSocketListener&) = delete;

    // Tears down any previous listener and listens afresh; false when the socket could not be
    // set up (the service then stays down).
    bool start();
    // Stops listening and deletes the socket and pid files. Connections already accepted are
    // still answered.
    void stop();
    bool isListening() const { return listening_.load(); }
    std::size_t pendingCount() const { return pending_->load(); }

  private:
    void acceptLoop(int listenFd, int wakeFd);
    void acceptPending(int listenFd);

    Options options_;
    Logger log_;
    std::mutex lifecycle_;
    std::atomic<bool> listening_{false};
    int listenFd_ = -1;
    int wakeFd_ = -1;
    std::thread thread_;
    std::shared_ptr<std::atomic<std::size_t>> pending_ =
        std::make_shared<std::atomic<std::size_t>>(0);
    // Last member: destroyed first, so handlers still queued finish while the rest is intact.
    std::unique_ptr<SerialQueue> work_;
};

}  // namespace orvex::mcp
