#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "base/Clock.h"
#include "net/HttpTransfer.h"

namespace orvex {

// Sends the channels' replies a few at a time. Every reply is one HTTP transfer with a thread of
// its own, and anyone may write to a bot or post to the webhook, so a flood of messages must not
// become a flood of threads: at most `maxSending` replies travel at once, up to `maxWaiting` more
// wait their turn (in memory, off the network), and what comes beyond that is dropped, with one
// log line until the queue has emptied again.
//
// Threads: the loop's thread only (send, clear and the transfers' ends).
class ChannelReplyQueue : public std::enable_shared_from_this<ChannelReplyQueue> {
  public:
    static constexpr std::size_t kMaxSending = 4;
    static constexpr std::size_t kMaxWaiting = 256;

    // Starts one transfer whose end reaches the handler on the loop.
    using TransferStarter = std::function<std::shared_ptr<HttpTransfer>(
        HttpRequest request, Duration timeout, HttpTransfer::EndHandler onEnd)>;

    static std::shared_ptr<ChannelReplyQueue> create(TransferStarter startTransfer,
                                                     Duration timeout,
                                                     std::size_t maxSending = kMaxSending,
                                                     std::size_t maxWaiting = kMaxWaiting);

    // Sends the request now or when its turn comes; `onEnd` is told how it ended. False when the
    // queue was full and the reply was dropped (then `onEnd` is never called).
    bool send(HttpRequest request, HttpTransfer::EndHandler onEnd);
    // Drops the replies that wait; those under way end as their transfers do.
    void clear();

    std::size_t sendingCount() const { return sending_; }
    std::size_t waitingCount() const { return waiting_.size(); }

  private:
    ChannelReplyQueue(TransferStarter startTransfer, Duration timeout, std::size_t maxSending,
                      std::size_t maxWaiting);
    void start(HttpRequest request, HttpTransfer::EndHandler onEnd);
    void ended();

    TransferStarter startTransfer_;
    Duration timeout_;
    std::size_t maxSending_;
    std::size_t maxWaiting_;
    std::size_t sending_ = 0;
    std::deque<std::pair<HttpRequest, HttpTransfer::EndHandler>> waiting_;
    bool dropping_ = false;
};

}  // namespace orvex
