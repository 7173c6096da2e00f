/*
 * Makes, keeps and checks the token that lets a link act without asking: one method fetches or
 * creates it, another compares a given one and never creates any.
 */
#include "links/URLSchemeSecurity.h"

#include <algorithm>

#include "base/SecretComparison.h"
#include "base/Uuid.h"
#include "secrets/OrvexKeychain.h"

namespace orvex {

std::string URLSchemeSecurity::makeRunToken() {
    std::string token = Uuid::random().string();
    // A UUID's text has 36 characters; dropping its 4 hyphens leaves 32.
    std::erase(token, '-');
    return token;
}

std::string URLSchemeSecurity::runToken(SecretStore& store) {
    const auto account = OrvexKeychain::Account::urlSchemeRunToken;
    if (auto token = OrvexKeychain::load(store, account); token && !token->empty()) {
        return *token;
    }
    std::string token = makeRunToken();
    OrvexKeychain::save(store, account, token);
    return token;
}

bool URLSchemeSecurity::validateRunToken(SecretStore& store,
                                         const std::optional<std::string>& token) {
    if (!token || token->empty()) {
        return false;
    }
    const auto stored = OrvexKeychain::load(store, OrvexKeychain::Account::urlSchemeRunToken);
    if (!stored || stored->empty()) {
        return false;
    }
    // Compared in constant time, so that the time taken does not tell how many leading characters
    // matched.
    return equalInConstantTime(*token, *stored);
}

}  // namespace orvex
