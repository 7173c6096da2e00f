/*
 * Performs one HTTP request with libcurl on a thread of its own and delivers the response on the
 * run loop. start() arms the timeout and launches the thread, run() drives the transfer, and
 * report() posts the result. Cancelling and timing out share one path, which records the first
 * reason and wakes the thread. The two sides share that reason and the multi handle, and a mutex
 * keeps the handle from being cleaned up while it is being woken.
 */
#include "plugins/HttpTransfer.h"

#include <curl/curl.h>

namespace orvex {

namespace {

// The library's global state must be set up once before any transfer.
void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Body {
    std::string bytes{};
    size_t limit = 0;
    bool tooLarge = false;
};

size_t collect(char* data, size_t size, size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    const size_t length = size * count;
    // With a limit of 100 and 90 bytes held, a chunk of 10 still fits, while one of 11 is refused
    // whole.
    if (body->bytes.size() + length > body->limit) {
        body->tooLarge = true;
        return 0;  // ends the transfer
    }
    body->bytes.append(data, length);
    return length;
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

std::shared_ptr<HttpTransfer> HttpTransfer::start(RunLoop& loop, HttpRequest request,
                                                  Duration timeout, EndHandler onEnd) {
    initializeCurlOnce();
    std::shared_ptr<HttpTransfer> transfer(
        new HttpTransfer(loop, std::move(request), std::move(onEnd)));
    // The timer holds only a weak pointer, so a pending timeout does not keep a finished transfer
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
        // The thread itself may drop the last reference, and a thread cannot join itself, so it
        // detaches. A destructor on another thread waits for run() to return.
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
    // -1 stands for no interruption. The exchange succeeds only from that value, so a cancel after
    // a timeout does not change the reason.
    int none = -1;
    interruption_.compare_exchange_strong(none, static_cast<int>(why));
    // The lock spans the check and the wakeup, so run() cannot retire the handle in between. If
    // the handle is not published yet, the reason is already stored and the loop in run() sees it
    // before its first round.
    std::lock_guard lock(wakeMutex_);
    if (void* multi = multi_.load()) {
        curl_multi_wakeup(static_cast<CURLM*>(multi));
    }
}

void HttpTransfer::run() {
    HttpResponse response;
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    CURLM* multi = curl_multi_init();
    if (!easy || multi == nullptr) {
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
        response.end = HttpResponse::End::failed;
        response.error = "the HTTP library could not start";
        report(std::move(response));
        return;
    }
    Body body{.limit = request_.maxResponseBytes};
    std::unique_ptr<curl_slist, ListDeleter> headers;
    for (const std::string& header : request_.headers) {
        // release() gives up the old head first; otherwise reset() would free the list that
        // curl_slist_append has just extended.
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    }
    CURL* curl = easy.get();
    curl_easy_setopt(curl, CURLOPT_URL, request_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets are held to the same two schemes, so a server cannot lead the transfer to a
    // file: address.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, request_.followRedirects ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // libcurl must not use signals here, because they would affect the whole process and not just
    // this thread.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // libcurl keeps the pointers to this list and to `body`, so both must live until the transfer
    // is over.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    if (request_.method == "HEAD") {
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else if (request_.method != "GET") {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request_.method.c_str());
    }
    if (request_.body) {
        // The explicit size lets the body contain zero bytes. The data is not copied either, so
        // request_ has to keep it unchanged.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request_.body->size()));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request_.body->data());
    }
    curl_multi_add_handle(multi, curl);
    {
        std::lock_guard lock(wakeMutex_);
        multi_.store(multi);
    }
    int running = 1;
    while (running > 0 && interruption_.load() < 0) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            break;
        }
        if (running > 0) {
            // Sleeps for at most a second, or until there is network activity or a wakeup; then
            // the loop looks at the interruption again.
            curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        }
    }
    {
        // Once this is cleared under the lock, interrupt() can no longer reach the handle, which
        // makes the cleanup below possible.
        std::lock_guard lock(wakeMutex_);
        multi_.store(nullptr);
    }
    CURLcode result = CURLE_OK;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
            result = message->data.result;
        }
    }
    // The order matters: an interruption wins even over a transfer that has just completed, and an
    // oversized body is tested before the curl result because the refused chunk also makes libcurl
    // report an error.
    if (const int why = interruption_.load(); why >= 0) {
        response.end = static_cast<HttpResponse::End>(why);
    } else if (body.tooLarge) {
        response.end = HttpResponse::End::tooLarge;
    } else if (running > 0 || result != CURLE_OK) {
        response.end = HttpResponse::End::failed;
        response.error = curl_easy_strerror(result);
    } else {
        // A status such as 404 also arrives here, since libcurl counts it as a completed transfer.
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &response.status);
        response.body = std::move(body.bytes);
    }
    curl_multi_remove_handle(multi, curl);
    curl_multi_cleanup(multi);
    report(std::move(response));
}

void HttpTransfer::report(HttpResponse response) {
    // The posted task owns a reference, so the transfer lives until its handler has run. Emptying
    // onEnd_ first means the handler runs at most once.
    loop_.post([self = shared_from_this(), response = std::move(response)]() mutable {
        self->timeout_.cancel();
        if (auto handler = std::exchange(self->onEnd_, nullptr)) {
            handler(std::move(response));
        }
    });
}

}  // namespace orvex
