#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace orvex {

// The one reader of UTF-8 in the system: validation, decoding, counting and cutting.

struct Utf8Sequence {
    char32_t codePoint;
    size_t length;
};

// Decodes the sequence that starts at `index` (which must lie inside `text`); nothing when it is
// malformed: a stray continuation byte, an overlong form, a surrogate, a code point beyond
// U+10FFFF, or a sequence cut short by the end of the text.
std::optional<Utf8Sequence> decodeUtf8At(std::string_view text, size_t index);

// The byte offset of the first byte that breaks UTF-8 (as decodeUtf8At judges it), or nothing
// when the text is valid.
std::optional<size_t> firstInvalidUtf8Byte(std::string_view text);

inline bool isValidUtf8(std::string_view text) {
    return !firstInvalidUtf8Byte(text).has_value();
}

// `bytes` with every byte that breaks UTF-8 replaced by U+FFFD: text from other programs, files
// and the network made fit for JSON and for documents, which hold UTF-8 only.
std::string sanitizedUtf8(std::string_view bytes);

// `bytes` with each maximal ill-formed subpart (the longest start of a well-formed sequence, or
// one byte that can start none) replaced by one U+FFFD: Unicode's recommended practice, the same
// text ICU makes when it converts the bytes, and so what the activity log has always written.
std::string utf8ReplacingIllFormedSubparts(std::string_view bytes);

// The number of code points, counting each byte that does not continue a sequence. Clients of
// the MCP server count lengths this way.
size_t codePointCount(std::string_view text);

// The longest prefix of at most `limit` bytes that does not cut a sequence apart.
std::string_view utf8PrefixOfBytes(std::string_view text, size_t limit);

// The first `limit` code points of `text` (all of it when it has no more).
std::string_view utf8PrefixOfCodePoints(std::string_view text, size_t limit);

}  // namespace orvex
