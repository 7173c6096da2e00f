#include <gtest/gtest.h>

#include <string>

#include "base/JsonInput.h"

namespace orvex {
namespace {

std::string nested(std::size_t depth, std::string_view inside = "") {
    return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

TEST(JsonInputTest, NestingIsCountedOutsideStringsOnly) {
    struct Case {
        std::string text;
        std::size_t limit;
        bool tooDeep;
    };
    const Case cases[] = {
        {nested(3), 3, false},
        {nested(4), 3, true},
        {R"({"a":{"b":[1]}})", 3, false},
        {R"({"a":{"b":[[1]]}})", 3, true},
        // Brackets in strings, escaped quotes and backslashes do not open anything.
        {nested(2, R"("[[[{{{")"), 2, false},
        {nested(2, R"("\"[[[")"), 2, false},
        {nested(2, R"("\\")") + "[[[", 2, true},
        // Siblings do not add up.
        {"[" + nested(2) + "," + nested(2) + "]", 3, false},
        // Malformed text: only the depth matters here.
        {std::string(10, '{'), 9, true},
        {std::string(10, ']'), 1, false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(jsonNestsDeeperThan(test.text, test.limit), test.tooDeep) << test.text;
    }
}

TEST(JsonInputTest, OutsideJsonTooDeepOrMalformedIsDiscarded) {
    EXPECT_TRUE(parseOutsideJson(nested(kMaxJsonNesting + 1)).is_discarded());
    EXPECT_TRUE(parseOutsideJson(R"({"a":)").is_discarded());
    EXPECT_TRUE(parseOutsideJson("").is_discarded());
    const auto deepest = parseOutsideJson(nested(kMaxJsonNesting));
    ASSERT_FALSE(deepest.is_discarded());
    // Copying the deepest accepted value is within any thread's stack.
    const nlohmann::json copy = deepest;
    EXPECT_EQ(copy, deepest);
}

}  // namespace
}  // namespace orvex
