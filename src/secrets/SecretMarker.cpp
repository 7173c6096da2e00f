#include "secrets/SecretMarker.h"

namespace orvex {

bool SecretMarker::isMarker(std::string_view text) {
    return text == keychain || account(text).has_value();
}

bool SecretMarker::isPlaintextSecret(std::string_view text) {
    return !text.empty() && !isMarker(text);
}

std::string SecretMarker::forAccount(std::string_view account) {
    return std::string(keychain) + ":" + std::string(account);
}

std::optional<std::string> SecretMarker::account(std::string_view text) {
    if (text.size() <= keychain.size() + 1 || text.substr(0, keychain.size()) != keychain ||
        text[keychain.size()] != ':') {
        return std::nullopt;
    }
    return std::string(text.substr(keychain.size() + 1));
}

}  // namespace orvex
