/*
 * Checks two rules of AnyCodable: which held values can be read as a 64-bit integer, and that
 * values of different kinds never compare equal here, even when their content looks the same.
 */
#include <gtest/gtest.h>

#include <optional>

#include "model/AnyCodable.h"

namespace orvex {
namespace {

// 3.0 reads as 3, but 3.5 has a fraction and 1e300 exceeds int64_t, so both give nullopt. Text and
// booleans are not converted.
TEST(AnyCodableTest, IntValueReadsIntegersAndWholeNumbersOnly) {
    struct Case {
        AnyCodable value;
        std::optional<int64_t> expected;
    };
    const Case cases[] = {
        {AnyCodable(96), 96},
        {AnyCodable(int64_t{-5}), -5},
        {AnyCodable(3.0), 3},
        {AnyCodable(3.5), std::nullopt},
        {AnyCodable(1e300), std::nullopt},
        {AnyCodable(true), std::nullopt},
        {AnyCodable("96"), std::nullopt},
        {AnyCodable(), std::nullopt},
        {AnyCodable(AnyCodable::Array{AnyCodable(1)}), std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.value.intValue(), c.expected);
    }
}

TEST(AnyCodableTest, EqualityComparesCaseBeforeContent) {
    EXPECT_NE(AnyCodable(1), AnyCodable(1.0));
    EXPECT_NE(AnyCodable(1), AnyCodable(true));
    EXPECT_NE(AnyCodable(""), AnyCodable());
    // Equality descends through nested maps and arrays.
    EXPECT_EQ(AnyCodable(AnyCodable::Map{{"a", AnyCodable(AnyCodable::Array{1, "x"})}}),
              AnyCodable(AnyCodable::Map{{"a", AnyCodable(AnyCodable::Array{1, "x"})}}));
    EXPECT_NE(AnyCodable(AnyCodable::Array{1, 2}), AnyCodable(AnyCodable::Array{2, 1}));
}

}  // namespace
}  // namespace orvex
