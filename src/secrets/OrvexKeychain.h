#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/SecretStore.h"

namespace orvex {

// The application's own secrets in the platform's secret store, under one service name and a
// few fixed account names. Failures are quiet: a store that cannot be reached reads as holding
// nothing, and a failed save or removal leaves the previous state.
struct OrvexKeychain {
    static constexpr std::string_view service = "com.fernwick.orvexpro";

    // The fixed account names.
    struct Account {
        // The token a URL-scheme request must carry to run a shortcut.
        static constexpr std::string_view urlSchemeRunToken = "urlSchemeRunToken";
    };

    // Where earlier versions kept the URL-scheme run token; it is moved on first read.
    static constexpr std::string_view legacyRunTokenService = "com.fernwick.orvexpro.urlscheme";
    static constexpr std::string_view legacyRunTokenAccount = "orvex.urlSchemeRunToken";

    // The account's text; nothing when there is none, when it is not UTF-8 text or when the
    // store cannot be reached. The run token is also looked up at its older location, and a
    // value found there is copied under the current service before it is returned.
    static std::optional<std::string> load(SecretStore& store, std::string_view account);
    // Creates or replaces the account's text.
    static void save(SecretStore& store, std::string_view account, std::string_view value);
    // Deletes the account, if it exists.
    static void remove(SecretStore& store, std::string_view account);
};

}  // namespace orvex
