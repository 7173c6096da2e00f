/*
 * Turns bytes into "%XX" escapes and back, in two independent single passes that keep no state
 * between calls.
 */
#include "base/PercentEncoding.h"

namespace orvex::PercentEncoding {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

bool isUnreserved(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

}  // namespace

std::string encode(std::string_view text, std::string_view alsoKept) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    // Worst case, where every byte becomes three characters.
    result.reserve(text.size() * 3);
    for (const char c : text) {
        if (isUnreserved(c) || alsoKept.find(c) != std::string_view::npos) {
            result += c;
        } else {
            // A plain char may be signed, and a negative one would index outside kHex; as
            // unsigned, 0xE9 gives 'E' and then '9'.
            const auto byte = static_cast<unsigned char>(c);
            result += '%';
            result += kHex[byte >> 4];
            result += kHex[byte & 0x0F];
        }
    }
    return result;
}

std::optional<std::string> decode(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result.push_back(text[i]);
            continue;
        }
        // Both digits must lie inside the text: "%41" passes with i = 0, while "%4" is refused
        // before text[2] is read.
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        result.push_back(static_cast<char>(high * 16 + low));
        // Steps over the digits so that output is never decoded again: "%2541" gives "%41", not
        // "A".
        i += 2;
    }
    return result;
}

}  // namespace orvex::PercentEncoding
