/*
 * Decodes, validates, measures, cuts and repairs UTF-8. decodeUtf8At is the strict test, and
 * firstInvalidUtf8Byte and sanitizedUtf8 build on it. Counting and cutting only tell continuation
 * bytes from others, so their results are exact for valid text alone. The two repair functions
 * differ in how many replacement characters a broken sequence gets.
 */
#include "base/Utf8.h"

#include <cstdint>
#include <cstring>

namespace orvex {
namespace {

bool isContinuation(char byte) {
    return (static_cast<uint8_t>(byte) & 0xC0) == 0x80;
}

}  // namespace

// The index must lie inside the text. A sequence cut off by the end of the text is refused like a
// malformed one. For E2 82 AC the lead leaves 2, the next byte makes it 0x82 and the last 0x20AC,
// the euro sign.
std::optional<Utf8Sequence> decodeUtf8At(std::string_view text, size_t index) {
    const auto lead = static_cast<uint8_t>(text[index]);
    if (lead < 0x80) {
        return Utf8Sequence{lead, 1};
    }
    size_t length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and bytes from F5 up only values past U+10FFFF,
    // so neither is taken as a lead.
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
    if (index + length > text.size()) {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i) {
        const char next = text[index + i];
        if (!isContinuation(next)) {
            return std::nullopt;
        }
        value = (value << 6) | (static_cast<uint8_t>(next) & 0x3F);
    }
    // The minimum catches overlong forms that the lead byte does not reveal: E0 80 AF yields 0x2F,
    // below 0x800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return Utf8Sequence{value, length};
}

std::optional<size_t> firstInvalidUtf8Byte(std::string_view text) {
    size_t index = 0;
    while (index < text.size()) {
        // Runs of ASCII are the common case; skip them without decoding.
        if (static_cast<uint8_t>(text[index]) < 0x80) {
            ++index;
            continue;
        }
        const auto decoded = decodeUtf8At(text, index);
        if (!decoded) {
            return index;
        }
        index += decoded->length;
    }
    return std::nullopt;
}

size_t codePointCount(std::string_view text) {
    // Every log line and answer is measured: eight bytes are looked at at once, a continuation
    // byte being one whose top two bits are 10.
    size_t continuations = 0;
    size_t index = 0;
    for (; index + 8 <= text.size(); index += 8) {
        uint64_t word;
        std::memcpy(&word, text.data() + index, sizeof word);
        // The shift brings each byte's second bit up to its top bit, so a bit survives the mask
        // only where the top bits are 10. What spills into the neighbouring byte lands in its
        // lowest bit and is masked away.
        continuations +=
            static_cast<size_t>(__builtin_popcountll(word & ~(word << 1) & 0x8080808080808080ULL));
    }
    for (; index < text.size(); ++index) {
        continuations += isContinuation(text[index]) ? 1 : 0;
    }
    return text.size() - continuations;
}

std::string_view utf8PrefixOfBytes(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return text;
    }
    size_t end = limit;
    // The byte at end is the first one dropped. If it continues a sequence, the cut moves back to
    // that sequence's lead and drops it whole: "a€" cut to 3 bytes gives "a".
    while (end > 0 && isContinuation(text[end])) {
        --end;
    }
    return text.substr(0, end);
}

std::string_view utf8PrefixOfCodePoints(std::string_view text, size_t limit) {
    size_t count = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!isContinuation(text[i])) {
            // The cut waits for the start of the next code point, so the last one kept retains its
            // continuation bytes.
            if (count == limit) {
                return text.substr(0, i);
            }
            ++count;
        }
    }
    return text;
}

std::string sanitizedUtf8(std::string_view bytes) {
    std::string result;
    while (!bytes.empty()) {
        const auto bad = firstInvalidUtf8Byte(bytes);
        if (!bad) {
            result.append(bytes);
            break;
        }
        result.append(bytes.substr(0, *bad));
        result.append("\xEF\xBF\xBD");
        // Only one byte is skipped before the scan resumes, so a truncated E2 82 gives two
        // replacement characters.
        bytes.remove_prefix(*bad + 1);
    }
    return result;
}

// Replaces each longest run that begins like a valid sequence by a single character: E2 82
// followed by "A" becomes one replacement character and "A".
std::string utf8ReplacingIllFormedSubparts(std::string_view bytes) {
    std::string result;
    result.reserve(bytes.size());
    size_t index = 0;
    while (index < bytes.size()) {
        const auto lead = static_cast<uint8_t>(bytes[index]);
        if (lead < 0x80) {
            result.push_back(static_cast<char>(lead));
            ++index;
            continue;
        }
        // The length a lead byte announces, and the range its second byte must fall in, which
        // already excludes overlong forms, surrogates and code points past U+10FFFF.
        size_t length = 0;
        uint8_t low = 0x80;
        uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        }
        // Starting at 1 means every round moves forward. A byte that cannot lead keeps length 0,
        // which never equals taken, so it is replaced alone.
        size_t taken = 1;
        while (length != 0 && taken < length && index + taken < bytes.size()) {
            const auto next = static_cast<uint8_t>(bytes[index + taken]);
            if (next < low || next > high) {
                break;
            }
            // Only the second byte has a narrowed range; later ones may be any continuation byte.
            low = 0x80;
            high = 0xBF;
            ++taken;
        }
        if (taken == length) {
            result.append(bytes.substr(index, length));
        } else {
            result.append("\xEF\xBF\xBD");
        }
        // The byte that broke the sequence is not consumed, so it is examined next as a possible
        // lead.
        index += taken;
    }
    return result;
}

}  // namespace orvex
