#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"

namespace orvex {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    // "Name: value" lines.
    std::vector<std::string> headers;
    std::optional<std::string> body;
    // Redirects are followed only where no credential travels with the request, so that a
    // server cannot send the credential on to another host.
    bool followRedirects = true;
    size_t maxResponseBytes = 16 << 20;
};

struct HttpResponse {
    enum class End {
        // The server answered; see status.
        answered,
        // The request failed before an answer (name look-up, connection, TLS...); see error.
        failed,
        timedOut,
        cancelled,
        // The answer's body passed the limit; the transfer was dropped.
        tooLarge,
    };
    End end = End::answered;
    long status = 0;
    std::string body;
    std::string error;
};

// One HTTP request, carried out by libcurl on a thread of its own so that neither the main loop
// nor the executor's worker waits for the network. Its time limit is a timer of the loop's
// clock; a cancel or the time limit wakes the transfer at once and drops it. The end is reported
// once, on the loop.
//
// Threads: start() and cancel() from any thread; the end handler runs on the loop.
class HttpTransfer : public std::enable_shared_from_this<HttpTransfer> {
  public:
    using EndHandler = std::function<void(HttpResponse)>;

    static std::shared_ptr<HttpTransfer> start(RunLoop& loop, HttpRequest request, Duration timeout,
                                               EndHandler onEnd);
    ~HttpTransfer();
    HttpTransfer(const HttpTransfer&) = delete;
    HttpTransfer& operator=(const HttpTransfer&) = delete;

    void cancel();

    // Transfers started in this process whose end has not yet reached the loop, cancelled ones
    // included. Each will still post to its loop, so a loop must not go while this is above 0.
    static size_t unfinishedCount() { return unfinished_.load(); }

  private:
    static inline std::atomic<size_t> unfinished_{0};

    HttpTransfer(RunLoop& loop, HttpRequest request, EndHandler onEnd);
    void run();
    void interrupt(HttpResponse::End why);
    void report(HttpResponse response);

    RunLoop& loop_;
    HttpRequest request_;
    EndHandler onEnd_;
    TimerHandle timeout_;
    std::atomic<int> interruption_{-1};
    // The transfer's wake-up handle while it runs (a CURLM*), for cancel() from other threads.
    std::atomic<void*> multi_{nullptr};
    std::mutex wakeMutex_;
    std::thread thread_;
};

}  // namespace orvex
