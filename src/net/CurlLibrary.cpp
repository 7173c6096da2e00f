/*
 * Fills a table of libcurl function pointers at run time, so the rest of the program calls libcurl
 * through that table and not by linking to it. The first call to get() opens the shared library,
 * looks up each function by name and runs libcurl's global set-up; later calls return the same
 * table. A failure in any of these steps throws, and the table is not marked as loaded.
 */
#include "net/CurlLibrary.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace orvex {
namespace {

// The soname of the libcurl ABI these declarations describe.
constexpr const char* kSoname = "libcurl.so.4";

// The pointer type is deduced from the field passed in, so the cast matches the declaration in the
// curl header. The name and the field must belong together: a mix-up between fields would still
// compile.
template <typename Function>
void resolve(void* handle, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (function == nullptr) {
        throw std::runtime_error(std::string("the HTTP library ") + kSoname + " lacks " + name);
    }
}

CurlLibrary load() {
    // RTLD_NOW binds the library's own undefined functions here, so a broken dependency shows up
    // as a load error and not in the middle of a transfer. RTLD_LOCAL keeps its symbols out of
    // later global look-ups.
    void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = ::dlerror();
        throw std::runtime_error(std::string("the HTTP library cannot be loaded: ") +
                                 (reason != nullptr ? reason : kSoname));
    }
    CurlLibrary library{};
    resolve(handle, "curl_easy_init", library.easyInit);
    resolve(handle, "curl_easy_setopt", library.easySetopt);
    resolve(handle, "curl_easy_perform", library.easyPerform);
    resolve(handle, "curl_easy_getinfo", library.easyGetinfo);
    resolve(handle, "curl_easy_cleanup", library.easyCleanup);
    resolve(handle, "curl_easy_strerror", library.easyStrerror);
    resolve(handle, "curl_slist_append", library.slistAppend);
    resolve(handle, "curl_slist_free_all", library.slistFreeAll);
    resolve(handle, "curl_multi_init", library.multiInit);
    resolve(handle, "curl_multi_add_handle", library.multiAddHandle);
    resolve(handle, "curl_multi_remove_handle", library.multiRemoveHandle);
    resolve(handle, "curl_multi_perform", library.multiPerform);
    resolve(handle, "curl_multi_poll", library.multiPoll);
    resolve(handle, "curl_multi_wakeup", library.multiWakeup);
    resolve(handle, "curl_multi_info_read", library.multiInfoRead);
    resolve(handle, "curl_multi_cleanup", library.multiCleanup);
    // Needed only during loading, so it stays out of the table.
    decltype(&curl_global_init) globalInit = nullptr;
    resolve(handle, "curl_global_init", globalInit);
    // The library's global state must be set up once, before any transfer.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        throw std::runtime_error("the HTTP library could not start");
    }
    return library;
}

}  // namespace

const CurlLibrary& CurlLibrary::get() {
    static std::mutex mutex;
    static CurlLibrary library{};
    static bool loaded = false;
    // Held during the load as well, so threads that arrive together wait for one load.
    const std::lock_guard lock(mutex);
    if (!loaded) {
        library = load();
        // Set only after load() has returned: if it throws, the flag stays false and the next call
        // starts over.
        loaded = true;
    }
    return library;
}

}  // namespace orvex
