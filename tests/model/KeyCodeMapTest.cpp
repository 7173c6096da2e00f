/*
 * Pins down how KeyCodeMap translates between numeric key codes, modifier bits and text. The tests
 * go from code to name, then from code plus modifier mask to glyph text and to Linux-style words,
 * and finally from a name back to a code. They share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <map>

#include "model/KeyCodeMap.h"

namespace orvex {
namespace {

// A code without a name of its own falls back to "Key " and its decimal value: 0x34 lies among the
// named codes yet gives "Key 52", and -1 gives "Key -1".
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
        // size() counts bytes, so arrow glyphs, which take several in UTF-8, drop out here. The
        // cast matters because isalpha is undefined for a negative char.
        if (name.size() == 1 && std::isalpha(static_cast<unsigned char>(name[0]))) {
            EXPECT_TRUE(letters.emplace(name[0], code).second) << name;
        }
    }
    EXPECT_EQ(letters.size(), 26u);
    // Comes after the size check because operator[] would insert a missing 'S' and change the
    // count.
    EXPECT_EQ(letters['S'], 1);
}

TEST(KeyCodeMapTest, DisplayStringPutsModifierGlyphsInFixedOrder) {
    // 0xE0000 is 0x80000, 0x40000 and 0x20000 together, hence three glyphs before the letter.
    EXPECT_EQ(KeyCodeMap::displayString(1, 0xE0000), "⌃⌥⇧S");
    EXPECT_EQ(KeyCodeMap::displayString(0x28, kModifierCommand | kModifierOption), "⌥⌘K");
    EXPECT_EQ(KeyCodeMap::displayString(96, 0), "F5");
    // Bits outside the modifier mask (Fn, numeric pad) draw nothing.
    EXPECT_EQ(KeyCodeMap::displayString(96, 0x800000 | 0x200000 | kModifierCapsLock), "⇪F5");
}

// Logs, command output and tool answers write strokes as Linux users do, never in glyphs.
TEST(KeyCodeMapTest, ChordTextWritesStrokesAsLinuxUsersDo) {
    const std::pair<std::pair<int64_t, uint64_t>, std::string> cases[] = {
        {{0x05, kModifierControl | kModifierOption | kModifierShift | kModifierCommand},
         "Ctrl+Alt+Shift+Super+G"},
        {{0x28, kModifierCommand | kModifierOption}, "Alt+Super+K"},
        {{1, 0xE0000}, "Ctrl+Alt+Shift+S"},
        {{96, 0}, "F5"},
        {{0x24, kModifierControl}, "Ctrl+Return"},
        {{0x33, 0}, "Backspace"},
        {{0x35, 0}, "Escape"},
        {{0x30, kModifierOption}, "Alt+Tab"},
        {{0x79, kModifierShift}, "Shift+Page Down"},
        {{0x75, 0}, "Delete"},
        {{0x7E, 0}, "Up"},
        {{0x37, 0}, "Super"},
        {{0x31, kModifierCommand}, "Super+Space"},
        {{0x34, 0}, "Key 52"},
        // Bits outside the modifier mask (Fn, numeric pad) write nothing.
        {{96, 0x800000 | 0x200000 | kModifierCapsLock}, "Caps Lock+F5"},
    };
    for (const auto& [stroke, text] : cases) {
        const std::string written = KeyCodeMap::chordText(stroke.first, stroke.second);
        EXPECT_EQ(written, text);
        // Repeats independently of the expected text, so a glyph slipped into both the table and
        // the output still fails.
        for (const char* glyph :
             {"⌃", "⌥", "⇧", "⌘", "⇪", "↩", "⌫", "⎋", "⇥", "Command", "Option"}) {
            EXPECT_EQ(written.find(glyph), std::string::npos) << written;
        }
    }
}

TEST(KeyCodeMapTest, KeyCodeFindsNamesIgnoringLetterCase) {
    EXPECT_EQ(KeyCodeMap::keyCode("s"), 1);
    EXPECT_EQ(KeyCodeMap::keyCode("SPACE"), 0x31);
    EXPECT_EQ(KeyCodeMap::keyCode("F5"), 96);
    // An unknown name gives an empty optional, not an exception or a made-up code.
    EXPECT_EQ(KeyCodeMap::keyCode("Hyper"), std::nullopt);
    // The names Linux users write find the same keys as the stored names.
    EXPECT_EQ(KeyCodeMap::keyCode("return"), KeyCodeMap::keyCode("↩"));
    EXPECT_EQ(KeyCodeMap::keyCode("Super"), KeyCodeMap::keyCode("Command"));
    EXPECT_EQ(KeyCodeMap::keyCode("page down"), 0x79);
}

}  // namespace
}  // namespace orvex
