#pragma once

#include <optional>
#include <string>

#include "platform/SecretStore.h"

namespace orvex {

// The run token that links from trusted callers carry: 32 upper-case hexadecimal characters kept
// in the keychain under "urlSchemeRunToken", made once and kept until that item is deleted.
// Stateless; safe from any thread, as the secret store is.
struct URLSchemeSecurity {
    // The stored token, making and storing a new one first when none or an empty one is stored.
    static std::string runToken(SecretStore& store);
    // True exactly when `token` is present, not empty, a token is stored, and the two are equal
    // (case-sensitive).
    static bool validateRunToken(SecretStore& store, const std::optional<std::string>& token);
    // A fresh token: a random UUID's text without its hyphens.
    static std::string makeRunToken();
};

}  // namespace orvex
