#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/AnyCodable.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// The shared work of the credential stores: moving one text parameter into the secret back end
// and reading it back.
struct CredentialParameters {
    // When `key` holds plaintext, stores it (trimmed) under a new account made of
    // `accountPrefix` and a random UUID and puts the account's marker in its place; plaintext of
    // only white space is removed instead. When the back end cannot store the value, the
    // parameter keeps it, so no credential is ever lost. Returns whether the map changed.
    static bool migrate(Parameters& params, std::string_view key, std::string_view accountPrefix,
                        SecretBackend& backend);

    // The credential under `key`: from the back end when a marker stands there, the text itself
    // when it is plaintext, nothing when it is missing, empty or cannot be found. A marker is
    // honoured only when it names an account of `accountPrefix`'s namespace (the prefix and a
    // UUID): a document from elsewhere must not make an action read the run token or a
    // channel's token, which share the secret store.
    static std::optional<std::string> resolve(const Parameters& params, std::string_view key,
                                              std::string_view accountPrefix,
                                              SecretBackend& backend);
    // Whether `account` is one that migrate() could have made for `accountPrefix`.
    static bool isAccountInNamespace(std::string_view account, std::string_view accountPrefix);
};

}  // namespace orvex
