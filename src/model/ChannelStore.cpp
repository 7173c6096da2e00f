/*
 * Makes webhook tokens by writing each random byte as two hexadecimal digits, high half first, so
 * that the byte 0x3F becomes 3f.
 */
#include "model/ChannelStore.h"

#include <array>

#include "base/Uuid.h"

namespace orvex {

std::string ChannelStore::generateWebhookAuthToken() {
    std::array<unsigned char, 32> bytes{};
    secureRandomBytes(bytes.data(), bytes.size());
    static constexpr char kHex[] = "0123456789abcdef";
    std::string token;
    token.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        token += kHex[byte >> 4];
        token += kHex[byte & 0x0F];
    }
    return token;
}

}  // namespace orvex
