#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// What a document holds in place of a secret that lives in the secret store. The bare marker
// stands for a secret whose account the holder knows (a channel's token); a marker followed by
// ":" and an account names the account itself (an action's credential).
struct SecretMarker {
    static constexpr std::string_view keychain = "__ORVEX_KEYCHAIN__";

    static bool isMarker(std::string_view text);
    // A value that should move into the secret store: any non-empty text that is not a marker,
    // white space included (it is then cleared rather than stored).
    static bool isPlaintextSecret(std::string_view text);

    // The marker naming `account`.
    static std::string forAccount(std::string_view account);
    // The account a marker names; nothing for the bare marker and for other text.
    static std::optional<std::string> account(std::string_view text);
};

}  // namespace orvex
