#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/ChannelConfig.h"
#include "model/ChannelStore.h"
#include "secrets/SecretBackend.h"

namespace orvex {

// The remote channels' secrets (each channel's API token and the webhook auth token), kept in
// the secret back end while the channel settings document holds the bare secret marker. The
// overloads without a back end use the process-wide one (SecretBackend::shared), which tests
// replace.
struct ChannelSecretStore {
    static constexpr std::string_view webhookAuthTokenAccount = "channel-webhook-auth-token";

    // "channel-" followed by the type's raw word in lower case and "-api-token".
    static std::string apiTokenAccount(ChannelType type);

    // The account's text trimmed of white space; empty when there is none.
    static std::string load(std::string_view account);
    static std::string load(std::string_view account, SecretBackend& backend);
    // Stores the trimmed value; a value that trims to nothing deletes the account instead.
    // Returns whether the back end took the change.
    static bool save(std::string_view value, std::string_view account);
    static bool save(std::string_view value, std::string_view account, SecretBackend& backend);

    // The secret a channel or the webhook listener should use: from the back end when the
    // document holds the marker, the text itself while it is still plaintext, nothing when it is
    // missing or empty.
    static std::optional<std::string> apiToken(const ChannelConfig& config);
    static std::optional<std::string> apiToken(const ChannelConfig& config, SecretBackend& backend);
    static std::optional<std::string> webhookAuthToken(const ChannelStore& store);
    static std::optional<std::string> webhookAuthToken(const ChannelStore& store,
                                                       SecretBackend& backend);

    // Moves the document's plaintext secrets into the back end and leaves the marker in their
    // place; blank ones are cleared and their accounts deleted. A secret the back end cannot
    // take stays in the document, so none is ever lost. Returns whether the document changed.
    static bool migrate(ChannelStore& store);
    static bool migrate(ChannelStore& store, SecretBackend& backend);
};

}  // namespace orvex
