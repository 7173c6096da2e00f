/*
 * Pins down the rectangle arithmetic: flipping between bottom-up and top-down coordinates, which
 * edges belong to a rectangle, and what an intersection gives.
 */
#include <gtest/gtest.h>

#include "platform/Geometry.h"

namespace orvex {
namespace {

TEST(GeometryTest, FlippingMirrorsInsideTheContainerAndIsItsOwnInverse) {
    const Rect screen = makeRect(0, 25, 1440, 875);
    // A 100-point-high panel 32 points above the bottom edge, written bottom-up.
    const Rect bottomUp = makeRect(32, 57, 200, 100);
    // The new y is the screen's minimum plus its maximum, less the panel's old maximum: 25 + 900 -
    // 157 = 768.
    const Rect topDown = flipVertically(bottomUp, screen);

    EXPECT_EQ(topDown, makeRect(32, 768, 200, 100));
    EXPECT_EQ(topDown.maxY(), screen.maxY() - 32);
    EXPECT_EQ(flipVertically(topDown, screen), bottomUp);
}

TEST(GeometryTest, ContainsIncludesMinimumEdgesOnly) {
    const Rect rect = makeRect(10, 10, 20, 20);
    struct Case {
        Point point;
        bool inside;
    };
    // The range is half open: a rectangle from 10 with size 20 holds 10 and 29.5 but not 30.
    for (const Case& c : {Case{{10, 10}, true}, Case{{29.5, 29.5}, true}, Case{{30, 15}, false},
                          Case{{15, 30}, false}, Case{{9.9, 15}, false}}) {
        EXPECT_EQ(rect.contains(c.point), c.inside) << describe(c.point);
    }
}

TEST(GeometryTest, IntersectionIsEmptyWhenRectanglesOnlyTouch) {
    EXPECT_EQ(intersection(makeRect(0, 0, 10, 10), makeRect(5, 5, 10, 10)), makeRect(5, 5, 5, 5));
    // The two share only the edge x = 10, which has no area.
    EXPECT_TRUE(intersection(makeRect(0, 0, 10, 10), makeRect(10, 0, 5, 5)).isEmpty());
    EXPECT_EQ(describe(makeRect(1.5, -0, 10, 2.25)), "{1.5, 0, 10, 2.25}");
}

}  // namespace
}  // namespace orvex
