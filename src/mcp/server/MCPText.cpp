#include "mcp/server/MCPText.h"

#include <cstdint>
#include <optional>

namespace orvex::mcp {

namespace {

struct Decoded {
    char32_t codePoint;
    size_t length;
};

// Decodes the sequence starting at `index`; nothing when it is malformed.
std::optional<Decoded> decodeAt(std::string_view bytes, size_t index) {
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    const uint8_t lead = byte(index);
    if (lead < 0x80) {
        return Decoded{lead, 1};
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    } else {
        return std::nullopt;
    }
    if (index + length > bytes.size()) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const uint8_t next = byte(index + i);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Decoded{value, length};
}

bool isWhitespaceOrNewline(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

// The length of the sequence that ends just before `end`, found by stepping back over
// continuation bytes.
size_t sequenceStartBefore(std::string_view text, size_t end) {
    size_t start = end - 1;
    while (start > 0 && (static_cast<uint8_t>(text[start]) & 0xC0) == 0x80) {
        --start;
    }
    return start;
}

}  // namespace

bool isValidUtf8(std::string_view bytes) {
    size_t index = 0;
    while (index < bytes.size()) {
        // Runs of ASCII are the common case; skip them without decoding.
        if (static_cast<uint8_t>(bytes[index]) < 0x80) {
            ++index;
            continue;
        }
        const auto decoded = decodeAt(bytes, index);
        if (!decoded) {
            return false;
        }
        index += decoded->length;
    }
    return true;
}

size_t codePointCount(std::string_view text) {
    size_t count = 0;
    for (const char c : text) {
        if ((static_cast<uint8_t>(c) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

std::string_view trimWhitespaceAndNewlines(std::string_view text) {
    size_t begin = 0;
    while (begin < text.size()) {
        const auto decoded = decodeAt(text, begin);
        if (!decoded || !isWhitespaceOrNewline(decoded->codePoint)) {
            break;
        }
        begin += decoded->length;
    }
    size_t end = text.size();
    while (end > begin) {
        const size_t start = sequenceStartBefore(text, end);
        const auto decoded = decodeAt(text, start);
        if (!decoded || !isWhitespaceOrNewline(decoded->codePoint)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

}  // namespace orvex::mcp
