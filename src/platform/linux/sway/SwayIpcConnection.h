#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/sway/SwayIpcMessage.h"

namespace orvex::sway {

// One connection to sway's IPC socket ($SWAYSOCK). Requests wait for their reply at most
// `answerLimit`, so that a compositor that hangs cannot hang the caller; events that arrive
// while a reply is awaited are kept for takeEvents(). A connection subscribed to events is read
// without waiting through takeEvents() when its descriptor is readable.
//
// Threads: used by one thread at a time.
class SwayIpcConnection {
  public:
    static constexpr std::chrono::milliseconds kDefaultAnswerLimit{2000};

    // Connects; throws SwayIpcError when nothing listens at `socketPath`.
    explicit SwayIpcConnection(const std::string& socketPath,
                               std::chrono::milliseconds answerLimit = kDefaultAnswerLimit);
    ~SwayIpcConnection();
    SwayIpcConnection(const SwayIpcConnection&) = delete;
    SwayIpcConnection& operator=(const SwayIpcConnection&) = delete;

    // A connection subscribed to `events` (a JSON list: ["window","shutdown"]). Throws
    // SwayIpcError when sway does not answer or refuses the subscription.
    static std::unique_ptr<SwayIpcConnection> subscribedTo(const std::string& socketPath,
                                                           std::string_view events);

    // Sends one request and returns the payload of its reply. Throws SwayIpcError when the
    // connection breaks or no reply comes in time.
    std::string request(SwayMessageType type, std::string_view payload = {});

    // The events complete so far, reading what the socket holds without waiting. Throws
    // SwayIpcError once sway has closed the connection.
    std::vector<SwayMessage> takeEvents();

    int fd() const { return fd_; }
    const std::string& socketPath() const { return path_; }

  private:
    // Reads once what is there (waiting at most `wait`); false when nothing came in that time.
    bool readSome(std::chrono::milliseconds wait);

    std::string path_;
    std::chrono::milliseconds answerLimit_;
    int fd_ = -1;
    SwayMessageReader reader_;
    std::deque<SwayMessage> events_;
    bool closed_ = false;
};

}  // namespace orvex::sway
