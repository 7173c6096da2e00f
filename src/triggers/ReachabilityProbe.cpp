#include "triggers/ReachabilityProbe.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

namespace orvex {
namespace {

// The library's global state must be set up once before any transfer, and the first probes may
// start on several threads at once.
void initializeCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// HEAD answers carry no body, but a server may send one anyway; it is dropped unread.
size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

bool ReachabilityProbe::isReachable(const std::string& url, Duration timeout) {
    initializeCurlOnce();
    std::unique_ptr<CURL, EasyHandleDeleter> handle(curl_easy_init());
    if (!handle) {
        return false;
    }
    const long timeoutMs = static_cast<long>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
    CURL* curl = handle.get();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Worker threads must not be interrupted by the signals curl would use for name look-ups.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    if (curl_easy_perform(curl) != CURLE_OK) {
        return false;
    }
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return false;
    }
    return status == 200;
}

}  // namespace orvex
