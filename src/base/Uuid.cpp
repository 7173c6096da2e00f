/*
 * Makes, reads and prints UUIDs over a 16-byte array: random() draws the bytes from
 * secureRandomBytes(), while parse() and string() turn text into bytes and back.
 */
#include "base/Uuid.h"

#include <sys/random.h>

#include <cerrno>
#include <system_error>

namespace orvex {

void secureRandomBytes(void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        // getrandom may deliver fewer bytes than asked for, so the loop moves on by what it got; a
        // signal before the first byte gives EINTR and a plain retry.
        const ssize_t count = ::getrandom(bytes, size, 0);
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "getrandom");
        }
        bytes += count;
        size -= static_cast<size_t>(count);
    }
}

Uuid Uuid::random() {
    Uuid uuid;
    secureRandomBytes(uuid.bytes_.data(), uuid.bytes_.size());
    uuid.bytes_[6] = static_cast<uint8_t>((uuid.bytes_[6] & 0x0F) | 0x40);  // version 4
    // Keeps the low six bits and sets the top two to 10, so 0xFF becomes 0xBF.
    uuid.bytes_[8] = static_cast<uint8_t>((uuid.bytes_[8] & 0x3F) | 0x80);  // RFC 4122 variant
    return uuid;
}

namespace {
constexpr bool isHyphenPosition(size_t i) {
    return i == 8 || i == 13 || i == 18 || i == 23;
}
int hexValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
}  // namespace

std::optional<Uuid> Uuid::parse(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Uuid uuid;
    size_t byte = 0;
    for (size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-')
                return std::nullopt;
            ++i;
            continue;
        }
        const int high = hexValue(text[i]);
        // The length check keeps i + 1 in range: the groups between hyphens hold 8, 4, 4, 4 and 12
        // digits, all even, so the pairs end with the text and fill 16 bytes.
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        uuid.bytes_[byte++] = static_cast<uint8_t>(high << 4 | low);
        i += 2;
    }
    return uuid;
}

std::string Uuid::string() const {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (size_t i = 0; i < bytes_.size(); ++i) {
        // Four bytes make eight digits, so the first hyphen lands at position 8, where parse()
        // expects it.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text += '-';
        }
        text += kDigits[bytes_[i] >> 4];
        text += kDigits[bytes_[i] & 0x0F];
    }
    return text;
}

}  // namespace orvex
