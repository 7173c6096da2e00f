#include <gtest/gtest.h>

#include <limits>
#include <nlohmann/json.hpp>

#include "mcp/server/MCPCompactJson.h"

namespace orvex::mcp {
namespace {

using nlohmann::json;

std::string compact(const json& value) {
    std::string text = "prefix:";
    appendCompactJson(text, value);
    return text.substr(7);
}

// Every answer goes out through this writer: its bytes must be the library's own.
TEST(MCPCompactJsonTest, WritesTheSameBytesAsTheLibrary) {
    const std::vector<json> values = {
        nullptr,
        true,
        false,
        0,
        -1,
        std::numeric_limits<long long>::min(),
        std::numeric_limits<unsigned long long>::max(),
        1.5,
        20.0,
        -0.0,
        1e300,
        "",
        "plain text, with spaces & symbols: [1] {2} ~`!@#$%^*()",
        "quote \" backslash \\ slash /",
        "tab\tnewline\nreturn\rbell\x07 escape\x1b delete\x7f",
        "non-ASCII: é – 👤 \u2028",
        json::object(),
        json::array(),
        {{"b", 1}, {"a", {{"z", json::array({1, "x", nullptr})}, {"y", false}}}, {"é", "\n"}},
        json::parse(R"({"id":"abc","result":{"content":[{"type":"text","text":"hi"}]}})"),
    };
    for (const json& value : values) {
        EXPECT_EQ(compact(value), value.dump()) << value.dump();
    }
}

// Long strings are checked eight bytes at a time: a byte that needs the library is seen at
// every place in a word and in the tail.
TEST(MCPCompactJsonTest, EveryPlaceOfAByteThatNeedsEscapingIsSeen) {
    for (const std::string special : {"\x1f", "\"", "\\", "\x7f", "\xc3\xa9", "\n"}) {
        for (size_t place = 0; place <= 19; ++place) {
            std::string text(19, 'a');
            text.insert(place, special);
            EXPECT_EQ(compact(text), json(text).dump()) << place;
        }
    }
}

TEST(MCPCompactJsonTest, TextThatIsNotUtf8ThrowsAsTheLibraryDoes) {
    const json value = {{"text", std::string("bad \xff byte")}};
    std::string text;
    EXPECT_THROW(appendCompactJson(text, value), json::type_error);
    EXPECT_THROW(value.dump(), json::type_error);
}

}  // namespace
}  // namespace orvex::mcp
