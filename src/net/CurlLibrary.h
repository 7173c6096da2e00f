#pragma once

#include <curl/curl.h>

namespace orvex {

// libcurl, loaded by the first transfer instead of with the program. It brings some twenty
// libraries of its own (two TLS stacks, Kerberos, LDAP, SSH, IDN...) that a program which never
// goes on the network, such as an MCP server that is only asked to click, should not map and
// relocate. It is loaded by its ABI name from the system's library folders, as the program's own
// libraries are, and its global state is set up once. Safe from any thread.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit;
    decltype(&curl_easy_setopt) easySetopt;
    decltype(&curl_easy_perform) easyPerform;
    decltype(&curl_easy_getinfo) easyGetinfo;
    decltype(&curl_easy_cleanup) easyCleanup;
    decltype(&curl_easy_strerror) easyStrerror;
    decltype(&curl_slist_append) slistAppend;
    decltype(&curl_slist_free_all) slistFreeAll;
    decltype(&curl_multi_init) multiInit;
    decltype(&curl_multi_add_handle) multiAddHandle;
    decltype(&curl_multi_remove_handle) multiRemoveHandle;
    decltype(&curl_multi_perform) multiPerform;
    decltype(&curl_multi_poll) multiPoll;
    decltype(&curl_multi_wakeup) multiWakeup;
    decltype(&curl_multi_info_read) multiInfoRead;
    decltype(&curl_multi_cleanup) multiCleanup;

    // The loaded library. Throws std::runtime_error saying why it cannot be loaded; a later call
    // tries again.
    static const CurlLibrary& get();
};

}  // namespace orvex
