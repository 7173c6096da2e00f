/*
 * Asks a keymap for keys that carry chosen symbols, then compiles its text with libxkbcommon and
 * looks the symbols up by the codes it returned. The text is taken after the last request, because
 * a request for a new symbol changes the keymap. The cases cover a repeated symbol, which must
 * leave the keymap alone, and one symbol more than the keymap can hold.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

#include "platform/linux/sway/VirtualKeymap.h"

namespace orvex::sway {
namespace {

using ::testing::HasSubstr;

// The keymap compiled the way a client compiles it.
struct Compiled {
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{
        xkb_context_new(XKB_CONTEXT_NO_FLAGS), &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};
    explicit Compiled(const std::string& text) {
        keymap.reset(xkb_keymap_new_from_string(
            context.get(), text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS));
    }
    // The codes under test are evdev codes, and xkb numbers the same keys 8 higher, so code 1 is
    // looked up as xkb key 9. A key must carry exactly one symbol on the first level of the first
    // layout; none or several give XKB_KEY_NoSymbol.
    xkb_keysym_t symbolOf(uint32_t evdevCode) const {
        const xkb_keysym_t* symbols = nullptr;
        return xkb_keymap_key_get_syms_by_level(keymap.get(), evdevCode + 8, 0, 0, &symbols) == 1
                   ? symbols[0]
                   : XKB_KEY_NoSymbol;
    }
};

TEST(VirtualKeymapTest, EachSymbolGetsAKeyOfItsOwnThatClientsReadBack) {
    VirtualKeymap keymap;
    const uint32_t euro = xkb_utf32_to_keysym(U'€');
    const uint32_t check = xkb_utf32_to_keysym(U'✓');
    const auto a = keymap.keyFor(XKB_KEY_A);
    const auto e = keymap.keyFor(euro);
    const auto c = keymap.keyFor(check);
    EXPECT_TRUE(a.keymapChanged && e.keymapChanged && c.keymapChanged);
    // A symbol typed before keeps its key, and the keymap stays as it is.
    const auto again = keymap.keyFor(euro);
    EXPECT_EQ(again.code, e.code);
    EXPECT_FALSE(again.keymapChanged);

    const Compiled compiled(keymap.text());
    ASSERT_TRUE(compiled.keymap) << keymap.text();
    EXPECT_EQ(compiled.symbolOf(a.code), static_cast<xkb_keysym_t>(XKB_KEY_A));
    EXPECT_EQ(compiled.symbolOf(e.code), euro);
    EXPECT_EQ(compiled.symbolOf(c.code), check);
}

TEST(VirtualKeymapTest, AFullKeymapStartsOverAndStillCompiles) {
    VirtualKeymap keymap;
    // Consecutive code points from U+4E00 are all different symbols, so each request needs a key
    // of its own and the next new symbol finds no room.
    for (uint32_t i = 0; i < VirtualKeymap::kCapacity; ++i) {
        keymap.keyFor(xkb_utf32_to_keysym(0x4E00 + i));
    }
    const auto next = keymap.keyFor(XKB_KEY_b);
    EXPECT_EQ(next.code, 1u);
    EXPECT_TRUE(next.keymapChanged);
    const Compiled compiled(keymap.text());
    ASSERT_TRUE(compiled.keymap);
    EXPECT_EQ(compiled.symbolOf(1), static_cast<xkb_keysym_t>(XKB_KEY_b));
    EXPECT_THAT(keymap.text(), HasSubstr("maximum = 255"));
}

}  // namespace
}  // namespace orvex::sway
