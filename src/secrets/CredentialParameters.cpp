#include "secrets/CredentialParameters.h"

#include "base/Uuid.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

std::string trimmed(std::string_view text) {
    constexpr std::string_view kBlanks = " \t\n\r\f\v";
    auto first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    auto last = text.find_last_not_of(kBlanks);
    return std::string(text.substr(first, last - first + 1));
}

}  // namespace

bool CredentialParameters::migrate(Parameters& params, std::string_view key,
                                   std::string_view accountPrefix, SecretBackend& backend) {
    auto found = params.find(std::string(key));
    if (found == params.end()) {
        return false;
    }
    const std::string* text = found->second.stringValue();
    if (text == nullptr || !SecretMarker::isPlaintextSecret(*text)) {
        return false;
    }
    std::string secret = trimmed(*text);
    if (secret.empty()) {
        params.erase(found);
        return true;
    }
    std::string account = std::string(accountPrefix) + Uuid::random().string();
    if (!backend.save(secret, account)) {
        return false;
    }
    found->second = SecretMarker::forAccount(account);
    return true;
}

bool CredentialParameters::isAccountInNamespace(std::string_view account,
                                                std::string_view accountPrefix) {
    return account.starts_with(accountPrefix) &&
           Uuid::parse(account.substr(accountPrefix.size())).has_value();
}

std::optional<std::string> CredentialParameters::resolve(const Parameters& params,
                                                         std::string_view key,
                                                         std::string_view accountPrefix,
                                                         SecretBackend& backend) {
    auto found = params.find(std::string(key));
    if (found == params.end() || found->second.stringValue() == nullptr) {
        return std::nullopt;
    }
    const std::string& text = *found->second.stringValue();
    if (SecretMarker::isMarker(text)) {
        auto account = SecretMarker::account(text);
        if (!account || !isAccountInNamespace(*account, accountPrefix)) {
            return std::nullopt;
        }
        auto stored = backend.load(*account);
        if (!stored || trimmed(*stored).empty()) {
            return std::nullopt;
        }
        return trimmed(*stored);
    }
    if (text.empty()) {
        return std::nullopt;
    }
    return text;
}

}  // namespace orvex
