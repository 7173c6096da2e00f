/*
 * Converts between bytes and Base64 text, three bytes to four characters of six bits each. encode
 * works in whole groups and pads the last one, while decode drops the padding first and then
 * streams bits through a small buffer.
 */
#include "base/Base64.h"

#include <cstdint>

namespace orvex::Base64 {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digit(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

}  // namespace

std::string encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    const auto byte = [&bytes](size_t index) {
        return uint32_t{static_cast<unsigned char>(bytes[index])};
    };
    // "Ma" is 0x4D6100 as a chunk, whose first three groups of six bits are 19, 22 and 4; the
    // missing third byte becomes padding, giving "TWE=".
    for (size_t i = 0; i < bytes.size(); i += 3) {
        uint32_t chunk = byte(i) << 16;
        if (i + 1 < bytes.size()) {
            chunk |= byte(i + 1) << 8;
        }
        if (i + 2 < bytes.size()) {
            chunk |= byte(i + 2);
        }
        text += kAlphabet[(chunk >> 18) & 0x3F];
        text += kAlphabet[(chunk >> 12) & 0x3F];
        text += i + 1 < bytes.size() ? kAlphabet[(chunk >> 6) & 0x3F] : '=';
        text += i + 2 < bytes.size() ? kAlphabet[chunk & 0x3F] : '=';
    }
    return text;
}

std::string decode(std::string_view text) {
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    // One character left over carries only six bits, too few for a byte; two or three left over
    // give one or two bytes.
    if (text.size() % 4 == 1) {
        throw Base64Error("text of an impossible length");
    }
    std::string bytes;
    bytes.reserve(text.size() * 3 / 4);
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const int value = digit(c);
        if (value < 0) {
            throw Base64Error("a character outside its alphabet");
        }
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        // For "TWE" the second character brings 12 bits, so one byte leaves and 4 bits stay; the
        // third makes 10, so another byte leaves and the last 2 bits are dropped.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace orvex::Base64
