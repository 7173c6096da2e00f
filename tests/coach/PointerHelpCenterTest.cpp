/*
 * Checks how the centre tracks the control under the pointer and how long that control still
 * counts after the pointer has left. A target set by update() is current until an empty update or
 * clear() removes it; it then stays as the last target, dated by the moment of leaving, and
 * focus() compares that age with the window the caller passes. Times are handed in as arguments,
 * so the tests cover hours without waiting.
 */
#include <gtest/gtest.h>

#include "coach/observation/PointerHelpCenter.h"

namespace orvex {
namespace {

using std::chrono::milliseconds;

// A fixed origin for the offsets below; only differences between times matter.
const MonotonicTime kStart{std::chrono::seconds(1000)};

// The fields depend only on the identifier, so two calls with the same one give equal targets. The
// duplicate check and the comparisons below rely on that.
PointerHelpTarget target(const std::string& identifier) {
    return PointerHelpTarget{identifier, "Title of " + identifier, "", {}, ""};
}

TEST(PointerHelpCenterTest, LeftControlIsRecentForTwoSecondsThenForgotten) {
    struct Case {
        milliseconds askedAfterLeaving;
        bool expectRecent;
    };
    // The window includes its end: 2000 ms after leaving is still recent, 2001 ms is not.
    for (const Case& c : {Case{milliseconds(0), true}, Case{milliseconds(1999), true},
                          Case{milliseconds(2000), true}, Case{milliseconds(2001), false},
                          Case{milliseconds(60000), false}}) {
        PointerHelpCenter center;
        center.update(target("editor.save"), kStart);
        // Resting on the control a while does not age it: the leave is what starts the clock.
        center.update(target("editor.save"), kStart + milliseconds(5000));
        center.update(std::nullopt, kStart + milliseconds(6000));
        // The clock starts at the leave, 6000 ms in. Counted from the first update, even the case
        // that asks after 0 ms would be 6000 ms old and already forgotten.
        const auto focus =
            center.focus(milliseconds(2000), kStart + milliseconds(6000) + c.askedAfterLeaving);
        if (c.expectRecent) {
            ASSERT_TRUE(focus) << c.askedAfterLeaving.count();
            EXPECT_EQ(focus->target.identifier, "editor.save");
            EXPECT_EQ(focus->state, PointerHelpFocus::State::recent);
        } else {
            EXPECT_FALSE(focus) << c.askedAfterLeaving.count();
        }
    }
}

TEST(PointerHelpCenterTest, CurrentTargetIsCurrentHoweverOld) {
    PointerHelpCenter center;
    center.update(target("editor.save"), kStart);
    // Age is ignored while the pointer is still there: an hour is far beyond the 2000 ms window,
    // yet the state is current.
    const auto focus = center.focus(milliseconds(2000), kStart + std::chrono::hours(1));
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->state, PointerHelpFocus::State::current);
}

TEST(PointerHelpCenterTest, SameTargetTwiceNotifiesOnce) {
    PointerHelpCenter center;
    // Declared before the subscription, so it is destroyed after it and the callback's reference
    // stays valid.
    std::vector<std::optional<PointerHelpTarget>> seen;
    auto subscription = center.observeCurrentTarget(
        [&seen](const std::optional<PointerHelpTarget>& current) { seen.push_back(current); });
    center.update(target("a"), kStart);
    center.update(target("a"), kStart + milliseconds(10));
    center.update(target("b"), kStart + milliseconds(20));
    center.update(std::nullopt, kStart + milliseconds(30));
    center.update(std::nullopt, kStart + milliseconds(40));
    // Five updates bring three changes: a, b and none. The repeated a and the repeated empty
    // update are not reported.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], target("a"));
    EXPECT_EQ(seen[1], target("b"));
    EXPECT_EQ(seen[2], std::nullopt);
}

TEST(PointerHelpCenterTest, ClearOnlyLeavesTheNamedControl) {
    PointerHelpCenter center;
    center.update(target("a"), kStart);
    // Clearing a name that is not current does nothing, so a late leave from one control cannot
    // remove the next one the pointer has entered.
    center.clear("b", kStart + milliseconds(10));
    EXPECT_EQ(center.currentTarget(), target("a"));
    center.clear("a", kStart + milliseconds(20));
    EXPECT_EQ(center.currentTarget(), std::nullopt);
    // Clearing stamps the time of leaving, not the time of the earlier update, which is what the
    // recent window is measured from.
    EXPECT_EQ(center.lastTargetDate(), kStart + milliseconds(20));

    center.update(target("c"), kStart + milliseconds(30));
    // Without a name whatever is current gets cleared, but it remains available as the last
    // target.
    center.clear(std::nullopt, kStart + milliseconds(40));
    EXPECT_EQ(center.currentTarget(), std::nullopt);
    EXPECT_EQ(center.lastTarget(), target("c"));
}

TEST(PointerHelpCenterTest, RememberedTargetIsRecentNotCurrent) {
    PointerHelpCenter center;
    // Remembering goes straight to the recent state: 500 ms later the target is inside the window
    // although it was never current.
    center.remember(target("a"), kStart);
    EXPECT_EQ(center.currentTarget(), std::nullopt);
    const auto focus = center.focus(milliseconds(2000), kStart + milliseconds(500));
    ASSERT_TRUE(focus);
    EXPECT_EQ(focus->state, PointerHelpFocus::State::recent);
}

}  // namespace
}  // namespace orvex
