#include "secrets/ChannelSecretStore.h"

#include <algorithm>
#include <cctype>

#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

std::optional<std::string> resolve(const std::optional<std::string>& value,
                                   std::string_view account, SecretBackend& backend) {
    if (!value || value->empty()) {
        return std::nullopt;
    }
    if (!SecretMarker::isMarker(*value)) {
        return value;
    }
    std::string stored = ChannelSecretStore::load(account, backend);
    if (stored.empty()) {
        return std::nullopt;
    }
    return stored;
}

// Moves one document field into `account`; returns whether the field changed.
bool migrateField(std::optional<std::string>& field, std::string_view account,
                  SecretBackend& backend) {
    if (!field || !SecretMarker::isPlaintextSecret(*field)) {
        return false;
    }
    const std::string secret = trimmed(*field);
    if (secret.empty()) {
        backend.remove(std::string(account));
        field.reset();
        return true;
    }
    if (!backend.save(secret, std::string(account))) {
        return false;
    }
    field = std::string(SecretMarker::keychain);
    return true;
}

}  // namespace

std::string ChannelSecretStore::apiTokenAccount(ChannelType type) {
    std::string word(rawWord(type));
    std::transform(word.begin(), word.end(), word.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "channel-" + word + "-api-token";
}

std::string ChannelSecretStore::load(std::string_view account) {
    return load(account, *SecretBackend::shared());
}

std::string ChannelSecretStore::load(std::string_view account, SecretBackend& backend) {
    auto stored = backend.load(std::string(account));
    return stored ? trimmed(*stored) : std::string();
}

bool ChannelSecretStore::save(std::string_view value, std::string_view account) {
    return save(value, account, *SecretBackend::shared());
}

bool ChannelSecretStore::save(std::string_view value, std::string_view account,
                              SecretBackend& backend) {
    const std::string secret = trimmed(value);
    if (secret.empty()) {
        return backend.remove(std::string(account));
    }
    return backend.save(secret, std::string(account));
}

std::optional<std::string> ChannelSecretStore::apiToken(const ChannelConfig& config) {
    return apiToken(config, *SecretBackend::shared());
}

std::optional<std::string> ChannelSecretStore::apiToken(const ChannelConfig& config,
                                                        SecretBackend& backend) {
    return resolve(config.apiToken, apiTokenAccount(config.type), backend);
}

std::optional<std::string> ChannelSecretStore::webhookAuthToken(const ChannelStore& store) {
    return webhookAuthToken(store, *SecretBackend::shared());
}

std::optional<std::string> ChannelSecretStore::webhookAuthToken(const ChannelStore& store,
                                                                SecretBackend& backend) {
    return resolve(store.webhookAuthToken, webhookAuthTokenAccount, backend);
}

bool ChannelSecretStore::migrate(ChannelStore& store) {
    return migrate(store, *SecretBackend::shared());
}

bool ChannelSecretStore::migrate(ChannelStore& store, SecretBackend& backend) {
    bool changed = false;
    for (auto& config : store.channels) {
        changed |= migrateField(config.apiToken, apiTokenAccount(config.type), backend);
    }
    changed |= migrateField(store.webhookAuthToken, webhookAuthTokenAccount, backend);
    return changed;
}

}  // namespace orvex
