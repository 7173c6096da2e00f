#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "model/ChannelMessage.h"
#include "net/HttpTransfer.h"

namespace orvex {

// Long-polls the Telegram Bot API's getUpdates for one bot. Polls never overlap: each starts one
// second after the previous one ended (the server holds a poll up to 30 seconds while it has
// nothing to deliver), and a failed or unreadable poll is simply followed by the next one from
// the same offset. The loop never waits: the request runs on its transfer's own thread.
//
// The server forgets an update only when a later poll's offset passes it, so each message runs
// once only if that offset outlives the process: before an answer's messages are handed out, the
// offset past them is given to `keepOffset`, and while it cannot be kept they are held back and
// asked for again. An update that no offset can pass (a missing id, the largest 64-bit one, one
// below the offset) would come back with every poll; it is skipped and the log says so.
//
// The token is part of every request address and of nothing else: no log line, error text or
// message carries it.
//
// Threads: the loop's thread only; the loop must outlive the poller.
struct TelegramUpdates;

class TelegramPoller : public std::enable_shared_from_this<TelegramPoller> {
  public:
    static constexpr Duration kPause = std::chrono::seconds(1);
    // The client's bound on one poll, above the server's 30-second hold.
    static constexpr Duration kRequestTimeout = std::chrono::seconds(35);
    // Messages handed out in one turn of the loop.
    static constexpr size_t kMessagesPerTurn = 20;

    // Starts one HTTP transfer; HttpTransfer::start unless the owner keeps count of them.
    using TransferStarter = std::function<std::shared_ptr<HttpTransfer>(
        HttpRequest request, Duration timeout, HttpTransfer::EndHandler onEnd)>;

    static std::shared_ptr<TelegramPoller> create(RunLoop& loop, std::string apiBaseURL,
                                                  std::string token, int64_t offset,
                                                  TransferStarter startTransfer = {});
    ~TelegramPoller();

    // Told of each text message, in the order received, on the loop.
    std::function<void(const ChannelMessage& message)> onMessage;
    // Told why a poll brought no messages (no answer, an HTTP error, an answer that is not a
    // list of updates), without the token, on the loop. The next poll follows all the same.
    std::function<void(const std::string& reason)> onPollFailed;
    // Keeps the offset where the next process finds it (see above); false when it could not.
    std::function<bool(int64_t offset)> keepOffset;

    // The first poll starts one pause from now.
    void start();
    // Cancels the pending pause or the poll in flight; its answer is dropped.
    void stop();
    // The offset the next poll asks from.
    int64_t offset() const { return offset_; }

  private:
    TelegramPoller(RunLoop& loop, std::string apiBaseURL, std::string token, int64_t offset,
                   TransferStarter startTransfer);
    void poll();
    void pollEnded(uint64_t generation, const HttpResponse& response);
    // Hands out the messages of an answer from `from` on, then schedules the next poll.
    void handOut(std::shared_ptr<const TelegramUpdates> updates, size_t from);
    std::string pollFailure(const HttpResponse& response) const;
    void reportUnconfirmable(const std::vector<std::string>& ids);
    void scheduleNext();

    RunLoop& loop_;
    std::string apiBaseURL_;
    std::string token_;
    int64_t offset_;
    TransferStarter startTransfer_;
    bool running_ = false;
    // Moves at every stop, so that the answer of a cancelled poll is told apart from a later
    // one's.
    uint64_t generation_ = 0;
    // The pause before the next poll, or the next slice of messages to hand out.
    TimerHandle next_;
    // Set while an answer's messages are being handed out.
    bool handingOut_ = false;
    std::shared_ptr<HttpTransfer> transfer_;
    // The unconfirmable ids of the previous answer: the same ones come back with every poll and
    // are reported once.
    std::vector<std::string> reportedUnconfirmable_;
};

}  // namespace orvex
