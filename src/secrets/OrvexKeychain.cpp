#include "secrets/OrvexKeychain.h"

#include "base/Utf8.h"

namespace orvex {
namespace {

std::optional<std::string> readText(SecretStore& store, std::string_view service,
                                    std::string_view account) {
    try {
        auto value = store.read(std::string(service), std::string(account));
        if (value && isValidUtf8(*value)) {
            return value;
        }
    } catch (const SecretStoreError&) {
        // A store that cannot be reached holds nothing as far as the caller is concerned.
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> OrvexKeychain::load(SecretStore& store, std::string_view account) {
    if (auto value = readText(store, service, account)) {
        return value;
    }
    if (account != Account::urlSchemeRunToken) {
        return std::nullopt;
    }
    auto legacy = readText(store, legacyRunTokenService, legacyRunTokenAccount);
    if (legacy) {
        save(store, account, *legacy);
    }
    return legacy;
}

void OrvexKeychain::save(SecretStore& store, std::string_view account, std::string_view value) {
    try {
        store.write(std::string(service), std::string(account), std::string(value));
    } catch (const SecretStoreError&) {
        // The previous value, if any, stays; the caller asks again next time.
    }
}

void OrvexKeychain::remove(SecretStore& store, std::string_view account) {
    try {
        store.remove(std::string(service), std::string(account));
    } catch (const SecretStoreError&) {
        // The item stays where it was.
    }
}

}  // namespace orvex
