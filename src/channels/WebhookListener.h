#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "base/RunLoop.h"
#include "channels/WebhookAnswer.h"
#include "channels/WebhookRequestReader.h"

namespace orvex {

// The local webhook's HTTP/1.1 listener: one request and one answer per connection, "Connection:
// close". Bridges post to it from this machine (or the network, when the user allows it), so
// every connection is bounded: its request by WebhookRequestReader's limits, its time from
// accept to the end of the answer by `deadline` on the loop's clock (a slow or silent client gets
// 408 and is closed), and the number of connections open at once. A connection that closes
// before sending anything is dropped without an answer.
//
// Connections that only hold a slot (a client that sends a byte and waits, or one that got its
// answer and does not close) must not keep a real request out. Beyond `maxConnections` new
// connections wait in the kernel's backlog, never refused; while one waits, a connection whose
// answer is out gives up its slot at once, and one that has not completed its request within
// `yieldSlotAfter` gives it up too (503, when it sent anything). So a request waits at most
// about that long per round of slot holders ahead of it, whatever they do.
//
// Threads: the loop's thread only (start, stop, the handler); the loop must outlive the
// listener.
class WebhookListener {
  public:
    struct Options {
        uint16_t port = 0;
        bool loopbackOnly = true;
        WebhookRequestLimits limits{};
        std::chrono::milliseconds deadline{10000};
        std::size_t maxConnections = 32;
        // Room in the kernel for connections not yet accepted.
        int backlog = 128;
        // How long a connection keeps its slot, while others wait, without completing its
        // request (or reading its answer).
        std::chrono::milliseconds yieldSlotAfter{2000};
        // Answers a complete request, on the loop.
        std::function<WebhookAnswer(const WebhookRequest& request)> onRequest;
    };

    WebhookListener(RunLoop& loop, Options options);
    ~WebhookListener();
    WebhookListener(const WebhookListener&) = delete;
    WebhookListener& operator=(const WebhookListener&) = delete;

    // Binds and listens. Throws std::system_error with the kernel's reason (the port is taken).
    void start();
    // Closes the listener and every connection. Safe to call twice.
    void stop();
    // The port bound (the one chosen by the kernel when the options asked for 0).
    uint16_t port() const { return boundPort_; }

  private:
    class Core;

    RunLoop& loop_;
    Options options_;
    std::shared_ptr<Core> core_;
    uint16_t boundPort_ = 0;
};

}  // namespace orvex
