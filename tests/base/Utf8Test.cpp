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
    }
}

}  // namespace
}  // namespace orvex
