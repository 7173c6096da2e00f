#include <gtest/gtest.h>

#include <set>

#include "platform/KeyEvent.h"
#include "platform/linux/x11/X11GrabPlan.h"

namespace orvex::x11 {
namespace {

constexpr unsigned kShift = 1u << 0;
constexpr unsigned kLock = 1u << 1;
constexpr unsigned kControl = 1u << 2;
constexpr unsigned kMod1 = 1u << 3;
constexpr unsigned kMod2 = 1u << 4;
constexpr unsigned kMod4 = 1u << 6;
constexpr unsigned kK = 45;  // the K key: evdev 37 + 8

std::set<KeyGrab> grabsOf(const X11GrabPlan& plan) {
    std::set<KeyGrab> grabs;
    for (const auto& [grab, stroke] : plan.grabs()) {
        grabs.insert(grab);
    }
    return grabs;
}

TEST(X11GrabPlanTest, EachStrokeIsGrabbedOncePerStateOfTheIgnoredLocks) {
    struct Case {
        uint64_t flags;
        std::set<KeyGrab> grabs;
    };
    const uint64_t controlOption = KeyFlags::control | KeyFlags::option;
    for (const Case& c : {
             Case{0, {{kK, 0}, {kK, kLock}, {kK, kMod2}, {kK, kLock | kMod2}}},
             Case{controlOption,
                  {{kK, kControl | kMod1},
                   {kK, kControl | kMod1 | kLock},
                   {kK, kControl | kMod1 | kMod2},
                   {kK, kControl | kMod1 | kLock | kMod2}}},
             // A stroke that names Caps Lock only ever comes with it.
             Case{KeyFlags::capsLock | KeyFlags::command,
                  {{kK, kLock | kMod4}, {kK, kLock | kMod4 | kMod2}}},
             // Flags outside the modifier mask (numeric pad, Fn) change nothing.
             Case{KeyFlags::shift | KeyFlags::numericPad | KeyFlags::secondaryFn,
                  {{kK, kShift},
                   {kK, kShift | kLock},
                   {kK, kShift | kMod2},
                   {kK, kShift | kLock | kMod2}}},
         }) {
        const X11GrabPlan plan({{KeyCodes::k, c.flags}});
        EXPECT_EQ(grabsOf(plan), c.grabs) << std::hex << c.flags;
        for (const KeyGrab& grab : c.grabs) {
            ASSERT_NE(plan.strokeOf(grab), nullptr);
            EXPECT_EQ(plan.strokeOf(grab)->keyCode, KeyCodes::k);
        }
    }
}

TEST(X11GrabPlanTest, StrokesOnKeysNoKeyboardHasTakeNothing) {
    const X11GrabPlan plan({{0x34, 0}, {0x1234, KeyFlags::command}});
    EXPECT_TRUE(plan.grabs().empty());
}

TEST(X11GrabPlanTest, AChangeReleasesOnlyWhatIsGoneAndAddsOnlyWhatIsNew) {
    // Enough strokes stay that releasing the one that goes is cheaper than starting over.
    const X11GrabPlan before({{KeyCodes::k, KeyFlags::control},
                              {KeyCodes::k, KeyFlags::shift},
                              {KeyCodes::k, KeyFlags::option},
                              {KeyCodes::a, 0}});
    const X11GrabPlan after({{KeyCodes::k, KeyFlags::control},
                             {KeyCodes::k, KeyFlags::shift},
                             {KeyCodes::k, KeyFlags::option},
                             {KeyCodes::v, KeyFlags::command}});
    const X11GrabPlan::Change change = after.changeFrom(before);
    EXPECT_FALSE(change.releaseAll);
    ASSERT_EQ(change.release.size(), 4u);
    ASSERT_EQ(change.add.size(), 4u);
    for (const KeyGrab& grab : change.release) {
        EXPECT_EQ(grab.keycode, 38u);  // A
    }
    for (const KeyGrab& grab : change.add) {
        EXPECT_EQ(grab.keycode, 55u);  // V
        EXPECT_EQ(after.strokeOf(grab)->modifiers, KeyFlags::command);
    }
    EXPECT_TRUE(after.changeFrom(after).add.empty());
    EXPECT_TRUE(after.changeFrom(after).release.empty());
}

TEST(X11GrabPlanTest, AChangeThatReleasesAGoodPartOfTheGrabsStartsOver) {
    // Strokes on K with 0..n of the four modifier bits; each takes four grabs.
    const auto onK = [](std::initializer_list<uint64_t> flags) {
        std::vector<KeyStroke> strokes;
        for (const uint64_t flag : flags) {
            strokes.push_back({KeyCodes::k, flag});
        }
        return X11GrabPlan(strokes);
    };
    const uint64_t s = KeyFlags::shift, c = KeyFlags::control, o = KeyFlags::option,
                   m = KeyFlags::command;
    struct Case {
        X11GrabPlan before;
        X11GrabPlan after;
        bool releaseAll;
    };
    for (const Case& each : {
             // Two of seven strokes go: 8 releases against 20 kept grabs, below 0.41.
             Case{onK({0, s, c, o, m, s | c, s | o}), onK({0, s, c, o, m, c | o}), false},
             // Two of five go: 8 against 12 kept.
             Case{onK({0, s, c, o, m}), onK({0, s, c}), true},
             // Everything changes.
             Case{onK({s, c}), onK({o, m}), true},
             // Nothing goes: only additions.
             Case{onK({s}), onK({s, c, o, m}), false},
             // Everything goes, nothing comes: one release of all.
             Case{onK({s, c}), onK({}), true},
         }) {
        const X11GrabPlan::Change change = each.after.changeFrom(each.before);
        EXPECT_EQ(change.releaseAll, each.releaseAll);
        if (change.releaseAll) {
            // The whole plan is taken again after releasing everything.
            EXPECT_TRUE(change.release.empty());
            EXPECT_EQ(std::set<KeyGrab>(change.add.begin(), change.add.end()), grabsOf(each.after));
        }
    }
}

}  // namespace
}  // namespace orvex::x11
