#include <gtest/gtest.h>
#include <unicode/unistr.h>

#include <optional>
#include <string>

#include "base/Utf8.h"

namespace orvex {
namespace {

TEST(Utf8Test, FindsTheFirstByteThatBreaksUtf8) {
    const struct {
        std::string text;
        std::optional<size_t> firstInvalid;
    } cases[] = {
        {"plain", std::nullopt},
        {"K\xC3\xA4se \xE2\x82\xAC \xF0\x9F\x98\x80", std::nullopt},  // two, three, four bytes
        {"ab\x80", 2},                                                // stray continuation
        {"a\xC0\x80", 1},                                             // overlong NUL
        {"a\xE0\x80\x80", 1},                                         // overlong three bytes
        {"a\xED\xA0\x80", 1},                                         // a surrogate
        {"a\xF4\x90\x80\x80", 1},                                     // beyond U+10FFFF
        {"abc\xE2\x82", 3},                                           // cut short
    };
    for (const auto& row : cases) {
        EXPECT_EQ(firstInvalidUtf8Byte(row.text), row.firstInvalid) << row.text;
        EXPECT_EQ(isValidUtf8(row.text), !row.firstInvalid.has_value()) << row.text;
        // Sanitising keeps valid text as it is and leaves nothing that breaks UTF-8.
        const std::string sanitized = sanitizedUtf8(row.text);
        EXPECT_TRUE(isValidUtf8(sanitized)) << row.text;
        if (!row.firstInvalid) {
            EXPECT_EQ(sanitized, row.text);
        }
    }
    // Each offending byte becomes one U+FFFD; what follows it survives.
    EXPECT_EQ(sanitizedUtf8("ab\x80"
                            "c\xC0\x80"
                            "d"),
              "ab\uFFFDc\uFFFD\uFFFDd");
}

TEST(Utf8Test, ReplacesEachMaximalIllFormedSubpartOnce) {
    const struct {
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"plain \u00E9\u20AC\U0001F600", "plain \u00E9\u20AC\U0001F600"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        // The Unicode Standard's own example: a cut-short four-byte and three-byte sequence, a
        // lone lead, stray continuations.
        {"a\xF1\x80\x80\xE1\x80\xC2"
         "b\x80"
         "c\x80\xBF"
         "d",
         "a\uFFFD\uFFFD\uFFFDb\uFFFDc\uFFFD\uFFFDd"},
        {"\xC0\xAF", "\uFFFD\uFFFD"},            // overlong: no lead starts it
        {"\xE0\x80\x80", "\uFFFD\uFFFD\uFFFD"},  // overlong three bytes
        {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate
        {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xF0\x9F\x98", "\uFFFD"},  // an emoji cut short at the end
        {"\xF0\x9F\x98"
         "x",
         "\uFFFDx"},
        {"\xFF\xFE", "\uFFFD\uFFFD"},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(utf8ReplacingIllFormedSubparts(row.bytes), row.expected) << row.bytes;
    }
}

// The activity log converted through ICU before; every short byte string, drawn from the bytes
// that matter at each boundary of the well-formed table, comes out exactly as ICU makes it.
TEST(Utf8Test, ReplacementMatchesIcuForEveryShortByteString) {
    const unsigned char alphabet[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF,
                                      0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC, 0xED, 0xEE,
                                      0xEF, 0xF0, 0xF1, 0xF3, 0xF4, 0xF5, 0xFF};
    const size_t size = sizeof alphabet;
    size_t mismatches = 0;
    std::string bytes;
    const auto compare = [&] {
        std::string icu;
        icu::UnicodeString::fromUTF8(
            icu::StringPiece(bytes.data(), static_cast<int32_t>(bytes.size())))
            .toUTF8String(icu);
        if (utf8ReplacingIllFormedSubparts(bytes) != icu && ++mismatches <= 5) {
            ADD_FAILURE() << "differs from ICU for " << testing::PrintToString(bytes);
        }
    };
    for (size_t length = 1; length <= 4; ++length) {
        size_t combinations = 1;
        for (size_t i = 0; i < length; ++i) {
            combinations *= size;
        }
        for (size_t number = 0; number < combinations; ++number) {
            bytes.clear();
            for (size_t rest = number, i = 0; i < length; ++i, rest /= size) {
                bytes.push_back(static_cast<char>(alphabet[rest % size]));
            }
            compare();
        }
    }
    EXPECT_EQ(mismatches, 0u);
}

TEST(Utf8Test, CountsAndCutsWithoutSplittingASequence) {
    // "Käse €😀": five one-byte code points, one of two bytes, one of three and one of four.
    const std::string text = "K\xC3\xA4se \xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(codePointCount(text), 7u);
    EXPECT_EQ(codePointCount(""), 0u);
    // Long texts are counted eight bytes at a time, with sequences across the words' edges.
    EXPECT_EQ(codePointCount(text + text + text), 21u);
    const struct {
        size_t limit;
        std::string_view bytes;
        std::string_view codePoints;
    } cases[] = {
        {0, "", ""},
        {1, "K", "K"},
        {2, "K", "K\xC3\xA4"},
        {3, "K\xC3\xA4", "K\xC3\xA4s"},
        {8, "K\xC3\xA4se ", "K\xC3\xA4se \xE2\x82\xAC\xF0\x9F\x98\x80"},
        {11, "K\xC3\xA4se \xE2\x82\xAC", text},
        {13, text, text},
        {100, text, text},
    };
    for (const auto& row : cases) {
        EXPECT_EQ(utf8PrefixOfBytes(text, row.limit), row.bytes) << row.limit;
        EXPECT_EQ(utf8PrefixOfCodePoints(text, row.limit), row.codePoints) << row.limit;
    }
}

TEST(Utf8Test, DecodesOneSequence) {
    EXPECT_EQ(decodeUtf8At("a\xE2\x82\xAC", 1)->codePoint, U'\u20AC');
    EXPECT_EQ(decodeUtf8At("a\xE2\x82\xAC", 1)->length, 3u);
    EXPECT_FALSE(decodeUtf8At("a\xE2\x82", 1));
    EXPECT_FALSE(decodeUtf8At("\x82", 0));
}

}  // namespace
}  // namespace orvex
