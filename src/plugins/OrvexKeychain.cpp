#include "plugins/OrvexKeychain.h"

namespace orvex {
namespace {

// Whether `text` is well-formed UTF-8: no stray continuation bytes, no overlong forms, no
// surrogates and nothing beyond U+10FFFF.
bool isValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto byte = static_cast<unsigned char>(text[i + k]);
            const unsigned char min = k == 1 ? low : 0x80;
            const unsigned char max = k == 1 ? high : 0xBF;
            if (byte < min || byte > max) {
                return false;
            }
        }
        i += length;
    }
    return true;
}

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
