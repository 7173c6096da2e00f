#include "triggers/ReachabilityProbe.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>

#include "net/CurlLibrary.h"

namespace orvex {
namespace {

// HEAD answers carry no body, but a server may send one anyway; it is dropped unread.
size_t discardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

struct EasyHandleDeleter {
    void operator()(CURL* handle) const { CurlLibrary::get().easyCleanup(handle); }
};

}  // namespace

bool ReachabilityProbe::isReachable(const std::string& url, Duration timeout) {
    const CurlLibrary* library = nullptr;
    try {
        library = &CurlLibrary::get();
    } catch (const std::exception&) {
        return false;  // a machine without the HTTP library reaches nothing
    }
    const CurlLibrary& libcurl = *library;
    std::unique_ptr<CURL, EasyHandleDeleter> handle(libcurl.easyInit());
    if (!handle) {
        return false;
    }
    const long timeoutMs = static_cast<long>(std::max<int64_t>(
        1, std::chrono::duration_cast<std::chrono::milliseconds>(timeout).count()));
    CURL* curl = handle.get();
    libcurl.easySetopt(curl, CURLOPT_URL, url.c_str());
    libcurl.easySetopt(curl, CURLOPT_NOBODY, 1L);
    libcurl.easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    libcurl.easySetopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    // Worker threads must not be interrupted by the signals curl would use for name look-ups.
    libcurl.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    libcurl.easySetopt(curl, CURLOPT_WRITEFUNCTION, discardBody);
    if (libcurl.easyPerform(curl) != CURLE_OK) {
        return false;
    }
    long status = 0;
    if (libcurl.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return false;
    }
    return status == 200;
}

}  // namespace orvex
