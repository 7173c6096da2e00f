/*
 * Checks the translation between virtual key codes and X keycodes, and between modifier flags and
 * X state masks, in both directions. Sampled keys pin absolute values, a sweep over the code range
 * checks that the two key functions are inverses, and inputs without a counterpart must give an
 * empty result or no bits.
 */
#include <gtest/gtest.h>

#include "platform/KeyEvent.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::x11 {
namespace {

TEST(X11KeyMapTest, KeysMapByPhysicalPosition) {
    struct Case {
        int64_t virtualKey;
        unsigned xKeycode;  // evdev scan code + 8
    };
    for (const Case& c :
         {Case{KeyCodes::a, 38}, Case{KeyCodes::k, 45}, Case{KeyCodes::v, 55}, Case{0x0C /*Q*/, 24},
          Case{0x12 /*1*/, 10}, Case{KeyCodes::space, 65}, Case{KeyCodes::returnKey, 36},
          Case{KeyCodes::escape, 9}, Case{KeyCodes::f5, 71}, Case{0x7A /*F1*/, 67},
          Case{0x7E /*up*/, 111}, Case{KeyCodes::command, 133}, Case{KeyCodes::option, 64},
          Case{KeyCodes::control, 37}, Case{KeyCodes::shift, 50}}) {
        EXPECT_EQ(xKeycodeOf(c.virtualKey), c.xKeycode) << c.virtualKey;
        EXPECT_EQ(virtualKeyCodeOf(c.xKeycode), c.virtualKey) << c.xKeycode;
    }
}

TEST(X11KeyMapTest, EveryMappedKeyRoundTripsAndUnknownCodesMapToNothing) {
    int mapped = 0;
    for (int64_t code = 0; code <= 0x7F; ++code) {
        if (const auto x = xKeycodeOf(code)) {
            ++mapped;
            // Coming back to the same code also proves that no two virtual keys share an X
            // keycode.
            EXPECT_EQ(virtualKeyCodeOf(*x), code);
        }
    }
    // Without this, a map that knew no keys would pass the loop above.
    EXPECT_GT(mapped, 100);
    EXPECT_FALSE(xKeycodeOf(0x34).has_value());
    EXPECT_FALSE(xKeycodeOf(0x1234).has_value());
    // X keycodes start at 8, which is evdev code 0 and stands for no key.
    EXPECT_FALSE(virtualKeyCodeOf(8).has_value());
}

TEST(X11KeyMapTest, ModifierFlagsMapToXMasksAndNumLockIsDropped) {
    struct Case {
        uint64_t flags;
        unsigned mask;
    };
    for (const Case& c : {Case{KeyFlags::shift, 1u << 0}, Case{KeyFlags::capsLock, 1u << 1},
                          Case{KeyFlags::control, 1u << 2}, Case{KeyFlags::option, 1u << 3},
                          Case{KeyFlags::command, 1u << 6},
                          Case{KeyFlags::command | KeyFlags::shift, (1u << 6) | 1u}}) {
        EXPECT_EQ(xModifiersOf(c.flags), c.mask);
        EXPECT_EQ(flagsOf(c.mask), c.flags);
    }
    // These bits have no flag, so they vanish on the way back instead of making a stroke look
    // different while Num Lock is on.
    EXPECT_EQ(flagsOf(kNumLockMask | (1u << 8) /*Button1*/), 0u);
    EXPECT_EQ(xModifiersOf(KeyFlags::secondaryFn | KeyFlags::numericPad), 0u);
}

}  // namespace
}  // namespace orvex::x11
