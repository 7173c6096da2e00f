/*
 * Runs one HTTP request on its own thread and hands the result to a run loop. start() counts the
 * transfer, arms the timer and starts the thread; run() drives libcurl's multi interface until the
 * transfer ends or interrupt() stops it, then report() posts the response to the loop. The threads
 * share two things: the reason for an interruption, and the multi handle, which is published and
 * withdrawn under a mutex so that it can be woken.
 */
#include "net/HttpTransfer.h"

#include "net/CurlLibrary.h"

namespace orvex {

namespace {

// Reaches collect() as an untyped pointer, so it has to stay in place in run() while libcurl can
// still deliver data.
struct Body {
    std::string bytes{};
    size_t limit = 0;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const size_t length = size * count;
    // A body of exactly the limit is accepted. With a limit of 10 and 8 bytes held, a piece of 2
    // is kept, while a piece of 3 sets tooLarge and ends the transfer.
    if (body->bytes.size() + length > body->limit) {
        body->tooLarge = true;
        return 0;  // ends the transfer
    }
    body->bytes.append(data, length);
    return length;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { CurlLibrary::get().easyCleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { CurlLibrary::get().slistFreeAll(list); }
};

}  // namespace

std::shared_ptr<HttpTransfer> HttpTransfer::start(RunLoop& loop, HttpRequest request,
                                                  Duration timeout, EndHandler onEnd) {
    // The constructor is private, so std::make_shared cannot be used here.
    std::shared_ptr<HttpTransfer> transfer(
        new HttpTransfer(loop, std::move(request), std::move(onEnd)));
    // Counted before the thread exists, so the decrement in report() cannot come first.
    ++unfinished_;
    // The timer holds only a weak reference, so a pending time limit does not keep the transfer
    // alive.
    std::weak_ptr<HttpTransfer> weak = transfer;
    transfer->timeout_ = loop.asyncAfter(timeout, [weak] {
        if (auto self = weak.lock()) {
            self->interrupt(HttpResponse::End::timedOut);
        }
    });
    // The thread holds the transfer until it has handed its end to the loop.
    transfer->thread_ = std::thread([transfer] { transfer->run(); });
    return transfer;
}

HttpTransfer::HttpTransfer(RunLoop& loop, HttpRequest request, EndHandler onEnd)
    : loop_(loop), request_(std::move(request)), onEnd_(std::move(onEnd)) {}

HttpTransfer::~HttpTransfer() {
    if (thread_.joinable()) {
        // The last reference may be dropped by the transfer's own thread, which cannot join
        // itself. Leaving the thread joinable would end the program when its std::thread is
        // destroyed.
        if (thread_.get_id() == std::this_thread::get_id()) {
            thread_.detach();
        } else {
            thread_.join();
        }
    }
}

void HttpTransfer::cancel() {
    interrupt(HttpResponse::End::cancelled);
}

void HttpTransfer::interrupt(HttpResponse::End why) {
    int none = -1;
    // Only the first reason is kept: a cancel() after the time limit still ends as timedOut.
    interruption_.compare_exchange_strong(none, static_cast<int>(why));
    // run() withdraws the handle under this lock before freeing it, so the wake-up cannot reach a
    // freed handle. If the handle is not published yet, run() sees the reason when it first tests
    // its loop condition.
    std::lock_guard lock(wakeMutex_);
    if (void* multi = multi_.load()) {
        CurlLibrary::get().multiWakeup(static_cast<CURLM*>(multi));
    }
}

void HttpTransfer::run() {
    HttpResponse response;
    const CurlLibrary* library = nullptr;
    try {
        // An exception must not leave the thread function, as that would end the program; a load
        // failure becomes a failed response.
        library = &CurlLibrary::get();
    } catch (const std::exception& error) {
        response.end = HttpResponse::End::failed;
        response.error = error.what();
        report(std::move(response));
        return;
    }
    const CurlLibrary& libcurl = *library;
    std::unique_ptr<CURL, EasyDeleter> easy(libcurl.easyInit());
    CURLM* multi = libcurl.multiInit();
    if (!easy || multi == nullptr) {
        if (multi != nullptr) {
            libcurl.multiCleanup(multi);
        }
        response.end = HttpResponse::End::failed;
        response.error = "the HTTP library could not start";
        report(std::move(response));
        return;
    }
    Body body{.limit = request_.maxResponseBytes};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& header : request_.headers) {
        // Appending returns the head of the list. release() gives up ownership first, so that
        // reset() does not free the list it is about to take back.
        headers.reset(libcurl.slistAppend(headers.release(), header.c_str()));
    }
    CURL* curl = easy.get();
    libcurl.easySetopt(curl, CURLOPT_URL, request_.url.c_str());
    libcurl.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    libcurl.easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    libcurl.easySetopt(curl, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
    libcurl.easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    libcurl.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl.easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    libcurl.easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
    libcurl.easySetopt(curl, CURLOPT_WRITEFUNCTION, collect);
    libcurl.easySetopt(curl, CURLOPT_WRITEDATA, &body);
    if (request_.method == "HEAD") {
        libcurl.easySetopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request_.method != "GET") {
        libcurl.easySetopt(curl, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (request_.body) {
        // The explicit size lets the body contain zero bytes. libcurl does not copy what
        // CURLOPT_POSTFIELDS points to, so the body has to stay unchanged in request_ until the
        // transfer is over.
        libcurl.easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(request_.body->size()));
        libcurl.easySetopt(curl, CURLOPT_POSTFIELDS, request_.body->data());
    }
    libcurl.multiAddHandle(multi, curl);
    {
        std::lock_guard lock(wakeMutex_);
        multi_.store(multi);
    }
    int running = 1;
    while (running > 0 && interruption_.load() < 0) {
        if (libcurl.multiPerform(multi, &running) != CURLM_OK) {
            break;
        }
        if (running > 0) {
            // Sleeps until there is network activity, a wake-up or one second has passed. A
            // wake-up sent just before this call still makes it return at once.
            libcurl.multiPoll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    {
        std::lock_guard lock(wakeMutex_);
        multi_.store(nullptr);
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = libcurl.multiInfoRead(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    // The order matters: an interruption outranks whatever libcurl reported, and tooLarge comes
    // before the general failure because a refused piece also makes libcurl report an error.
    if (const int why = interruption_.load(); why >= 0) {
        response.end = static_cast<HttpResponse::End>(why);
    } else if (body.tooLarge) {
        response.end = HttpResponse::End::tooLarge;
    } else if (running > 0 || result != CURLE_OK) {
        response.end = HttpResponse::End::failed;
        response.error = libcurl.easyStrerror(result);
    } else {
        libcurl.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(body.bytes);
    }
    // The easy handle leaves the multi handle before either is freed; `easy` frees it when run()
    // returns.
    libcurl.multiRemoveHandle(multi, curl);
    libcurl.multiCleanup(multi);
    report(std::move(response));
}

void HttpTransfer::report(HttpResponse response) {
    // The posted task holds the transfer, so it outlives its thread's work until the handler has
    // run.
    loop_.post([self = shared_from_this(), response = std::move(response)]() mutable {
        // Counted off first: the handler may throw, and it runs on the loop that is waiting.
        --unfinished_;
        self->timeout_.cancel();
        // Empties onEnd_, so whatever the handler captured is released after the call and not kept
        // as long as the transfer.
        if (auto handler = std::exchange(self->onEnd_, nullptr)) {
            handler(std::move(response));
        }
    });
}

}  // namespace orvex
