/*
 * Checks the version 4 text form of random UUIDs, and that parsing takes either letter case but
 * prints capitals.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/Uuid.h"

namespace orvex {
namespace {

TEST(UuidTest, RandomUuidsAreUpperCaseVersion4AndDistinct) {
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        const std::string text = Uuid::random().string();
        ASSERT_EQ(text.size(), 36u);
        // Index 14 holds the version digit; at index 19 the variant bits 10 leave only 8, 9, A or
        // B.
        EXPECT_EQ(text[14], '4');
        EXPECT_NE(std::string("89AB").find(text[19]), std::string::npos);
        EXPECT_EQ(text.find_first_of("abcdef"), std::string::npos);
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(UuidTest, ParsesEitherCaseAndRefusesOtherText) {
    const auto parsed = Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->string(), "0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(Uuid::parse(parsed->string()), parsed);
    // After the empty text: one digit short, 36 characters with the first hyphen missing, and a
    // letter beyond F.
    for (const char* bad :
         {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bd9cb-469f-a165-70867728950e0",
          "0f8fad5b-d9cb-469f-a165-70867728950g"}) {
        EXPECT_FALSE(Uuid::parse(bad)) << bad;
    }
}

}  // namespace
}  // namespace orvex
