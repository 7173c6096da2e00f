#include "engine/URLSchemeSecurity.h"

#include <algorithm>

#include "base/Uuid.h"
#include "plugins/OrvexKeychain.h"

namespace orvex {
namespace {

// Compares every character whatever the first difference, so that the time an answer takes says
// nothing about how much of a guessed token was right.
bool equalInConstantTime(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

}  // namespace

std::string URLSchemeSecurity::makeRunToken() {
    std::string token = Uuid::random().string();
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
    return equalInConstantTime(*token, *stored);
}

}  // namespace orvex
