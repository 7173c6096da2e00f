#include "channels/TelegramPoller.h"

#include <algorithm>
#include <memory>

#include "base/SystemLog.h"
#include "channels/TelegramUpdates.h"
#include "net/HttpText.h"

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
    if (handingOut_) {
        // The kept offset passes the whole answer; the messages not yet handed out must come
        // again, so it goes back to just past the last one that was.
        handingOut_ = false;
        if (keepOffset) {
            keepOffset(offset_);
        }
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
        if (auto updates = readTelegramUpdates(response.body, offset_, loop_.clock().wallNow())) {
            reportUnconfirmable(updates->unconfirmable);
            if (updates->messages.empty() || !keepOffset || keepOffset(updates->nextOffset)) {
                handingOut_ = true;
                handOut(std::make_shared<const TelegramUpdates>(std::move(*updates)), 0);
                return;
            }
            // Held back: the same offset asks for them again at the next poll.
            scheduleNext();
            return;
        }
    }
    if (onPollFailed) {
        onPollFailed(pollFailure(response));
    }
    scheduleNext();
}

std::string TelegramPoller::pollFailure(const HttpResponse& response) const {
    switch (response.end) {
        case HttpResponse::End::answered:
            return response.status >= 200 && response.status < 300
                       ? "the Bot API's answer is not a list of updates"
                       : "the Bot API answered HTTP " + std::to_string(response.status) +
                             (response.status == 401 || response.status == 404
                                  ? " (is the bot token right? `orvex channel add telegram` "
                                    "replaces it)"
                                  : "");
        case HttpResponse::End::timedOut:
            return "the Bot API did not answer in time";
        default:
            return HttpText::withoutSecret(
                response.error.empty() ? std::string("no answer") : response.error, token_);
    }
}

void TelegramPoller::handOut(std::shared_ptr<const TelegramUpdates> updates, size_t from) {
    const size_t end = std::min(from + kMessagesPerTurn, updates->messages.size());
    for (size_t i = from; i < end; ++i) {
        offset_ = updates->offsetsPastMessages[i];
        if (onMessage) {
            onMessage(updates->messages[i]);
        }
        // A handler may stop the poller (a message that stops the engine); the offset then
        // stays past the last message handed out, and the rest come again.
        if (!running_) {
            return;
        }
    }
    if (end < updates->messages.size()) {
        // A long answer is handed out a slice per turn of the loop, so that the loop keeps
        // serving everything else meanwhile.
        next_ = loop_.asyncAfter(Duration::zero(), [weak = weak_from_this(), updates, end] {
            if (const auto poller = weak.lock()) {
                poller->handOut(updates, end);
            }
        });
        return;
    }
    handingOut_ = false;
    offset_ = updates->nextOffset;
    scheduleNext();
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
