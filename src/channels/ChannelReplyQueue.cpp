#include "channels/ChannelReplyQueue.h"

#include "base/SystemLog.h"

namespace orvex {
namespace {

const Logger kLog("ChannelManager");

}  // namespace

std::shared_ptr<ChannelReplyQueue> ChannelReplyQueue::create(TransferStarter startTransfer,
                                                             Duration timeout,
                                                             std::size_t maxSending,
                                                             std::size_t maxWaiting) {
    return std::shared_ptr<ChannelReplyQueue>(
        new ChannelReplyQueue(std::move(startTransfer), timeout, maxSending, maxWaiting));
}

ChannelReplyQueue::ChannelReplyQueue(TransferStarter startTransfer, Duration timeout,
                                     std::size_t maxSending, std::size_t maxWaiting)
    : startTransfer_(std::move(startTransfer)),
      timeout_(timeout),
      maxSending_(maxSending),
      maxWaiting_(maxWaiting) {}

bool ChannelReplyQueue::send(HttpRequest request, HttpTransfer::EndHandler onEnd) {
    if (sending_ < maxSending_) {
        start(std::move(request), std::move(onEnd));
        return true;
    }
    if (waiting_.size() >= maxWaiting_) {
        if (!dropping_) {
            dropping_ = true;
            kLog.log("Too many replies at once: " + std::to_string(maxWaiting_) +
                     " are waiting, so further replies are dropped until they have gone");
        }
        return false;
    }
    waiting_.emplace_back(std::move(request), std::move(onEnd));
    return true;
}

void ChannelReplyQueue::clear() {
    waiting_.clear();
    dropping_ = false;
}

void ChannelReplyQueue::start(HttpRequest request, HttpTransfer::EndHandler onEnd) {
    ++sending_;
    startTransfer_(std::move(request), timeout_,
                   [weak = weak_from_this(), onEnd = std::move(onEnd)](HttpResponse response) {
                       if (onEnd) {
                           onEnd(std::move(response));
                       }
                       if (const auto queue = weak.lock()) {
                           queue->ended();
                       }
                   });
}

void ChannelReplyQueue::ended() {
    --sending_;
    if (waiting_.empty()) {
        dropping_ = false;
        return;
    }
    auto [request, onEnd] = std::move(waiting_.front());
    waiting_.pop_front();
    start(std::move(request), std::move(onEnd));
}

}  // namespace orvex
