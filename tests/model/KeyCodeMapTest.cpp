#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "model/KeyCodeMap.h"

namespace orvex {
namespace {

TEST(KeyCodeMapTest, NamesKeysByTheirAnsiPlace) {
    const std::map<int64_t, std::string> names = {
        {0x00, "A"},      {0x01, "S"},      {0x03, "F"},    {0x12, "1"}, {0x29, ";"},
        {96, "F5"},       {0x31, "Space"},  {0x7A, "F1"},   {0x7E, "↑"}, {0x24, "↩"},
        {0x34, "Key 52"}, {200, "Key 200"}, {-1, "Key -1"},
    };
    for (const auto& [code, name] : names) {
        EXPECT_EQ(KeyCodeMap::keyName(code), name) << code;
    }
}

TEST(KeyCodeMapTest, EachLetterHasExactlyOneSingleCharacterName) {
    std::map<char, int64_t> letters;
    for (int64_t code = 0; code < 128; ++code) {
        std::string name = KeyCodeMap::keyName(code);
        if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
            EXPECT_TRUE(letters.emplace(name[0], code).second) << name;
        }
    }
    EXPECT_EQ(letters.size(), 26u);
    EXPECT_EQ(letters['S'], 1);
}

TEST(KeyCodeMapTest, DisplayStringPutsModifierGlyphsInFixedOrder) {
    EXPECT_EQ(KeyCodeMap::displayString(1, 0xE0000), "⌃⌥⇧S");
    EXPECT_EQ(KeyCodeMap::displayString(0x28, kModifierCommand | kModifierOption), "⌥⌘K");
    EXPECT_EQ(KeyCodeMap::displayString(96, 0), "F5");
    // Bits outside the modifier mask (Fn, numeric pad) draw nothing.
    EXPECT_EQ(KeyCodeMap::displayString(96, 0x800000 | 0x200000 | kModifierCapsLock), "⇪F5");
}

TEST(KeyCodeMapTest, KeyCodeFindsNamesIgnoringLetterCase) {
    EXPECT_EQ(KeyCodeMap::keyCode("s"), 1);
    EXPECT_EQ(KeyCodeMap::keyCode("SPACE"), 0x31);
    EXPECT_EQ(KeyCodeMap::keyCode("F5"), 96);
    EXPECT_EQ(KeyCodeMap::keyCode("Hyper"), std::nullopt);
}

}  // namespace
}  // namespace orvex
