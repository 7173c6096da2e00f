#include "channels/TelegramPoller.h"

#include <algorithm>

#include "base/SystemLog.h"
#include "channels/TelegramUpdates.h"

namespace orvex {
namespace {

const Logger kLog("ChannelManager");

}  // namespace

std::shared_ptr<TelegramPoller> TelegramPoller::create(RunLoop& loop, std::string apiBaseURL,
                                                       std::string token, int64_t offset,
                                                       TransferStarter startTransfer) {
    return std::shared_ptr<TelegramPoller>(new TelegramPoller(
        loop, std::move(apiBaseURL), std::move(token), offset, std::move(startTransfer)));
}

TelegramPoller::TelegramPoller(RunLoop& loop, std::string apiBaseURL, std::string token,
                               int64_t offset, TransferStarter startTransfer)
    : loop_(loop),
      apiBaseURL_(std::move(apiBaseURL)),
      token_(std::move(token)),
      offset_(offset),
      startTransfer_(std::move(startTransfer)) {
    if (!startTransfer_) {
        startTransfer_ = [&loop](HttpRequest request, Duration timeout,
                                 HttpTransfer::EndHandler onEnd) {
            return HttpTransfer::start(loop, std::move(request), timeout, std::move(onEnd));
        };
    }
}

TelegramPoller::~TelegramPoller() {
    stop();
}

void TelegramPoller::start() {
    if (running_) {
        return;
    }
    running_ = true;
    scheduleNext();
}

void TelegramPoller::stop() {
    running_ = false;
    ++generation_;
    next_.cancel();
    if (transfer_) {
        transfer_->cancel();
        transfer_.reset();
    }
}

void TelegramPoller::scheduleNext() {
    next_ = loop_.asyncAfter(kPause, [weak = weak_from_this()] {
        if (const auto poller = weak.lock()) {
            poller->poll();
        }
    });
}

void TelegramPoller::poll() {
    if (!running_) {
        return;
    }
    HttpRequest request;
    request.url = telegramMethodURL(apiBaseURL_, token_, "getUpdates") +
                  "?offset=" + std::to_string(offset_) + "&timeout=30";
    // The token is in the address: a redirect must not carry it to another host.
    request.followRedirects = false;
    request.maxResponseBytes = 8 << 20;
    transfer_ =
        startTransfer_(std::move(request), kRequestTimeout,
                       [weak = weak_from_this(), generation = generation_](HttpResponse response) {
                           if (const auto poller = weak.lock()) {
                               poller->pollEnded(generation, response);
                           }
                       });
}

void TelegramPoller::pollEnded(uint64_t generation, const HttpResponse& response) {
    if (generation != generation_) {
        return;
    }
    transfer_.reset();
    if (response.end == HttpResponse::End::answered) {
        if (const auto updates =
                readTelegramUpdates(response.body, offset_, loop_.clock().wallNow())) {
            reportUnconfirmable(updates->unconfirmable);
            if (!handOut(*updates)) {
                return;
            }
        }
    }
    if (running_) {
        scheduleNext();
    }
}

bool TelegramPoller::handOut(const TelegramUpdates& updates) {
    if (!updates.messages.empty() && keepOffset && !keepOffset(updates.nextOffset)) {
        // Held back: the same offset asks for them again at the next poll.
        return true;
    }
    for (size_t i = 0; i < updates.messages.size(); ++i) {
        // A handler may stop the poller (a message that stops the engine); the offset then
        // stays past the last message handed out, and the rest come again.
        if (!running_) {
            if (keepOffset) {
                keepOffset(offset_);
            }
            return false;
        }
        offset_ = updates.offsetsPastMessages[i];
        if (onMessage) {
            onMessage(updates.messages[i]);
        }
    }
    if (!running_) {
        return false;
    }
    offset_ = updates.nextOffset;
    return true;
}

void TelegramPoller::reportUnconfirmable(const std::vector<std::string>& ids) {
    for (const std::string& id : ids) {
        if (std::find(reportedUnconfirmable_.begin(), reportedUnconfirmable_.end(), id) ==
            reportedUnconfirmable_.end()) {
            kLog.log("Telegram update " + id +
                     " skipped: the poll offset cannot confirm it, so the Bot API would send it "
                     "again with every poll");
        }
    }
    reportedUnconfirmable_ = ids;
}

}  // namespace orvex
