#include <gtest/gtest.h>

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
