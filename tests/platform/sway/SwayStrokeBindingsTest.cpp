/*
 * Checks the sway commands that bind and unbind a key stroke, and the marker inside them that is
 * read back when a binding fires. Sway is given the key by its symbol, while the `nop orvex-key`
 * marker carries the virtual key code and modifier bits, so parseBindingCommand can restore the
 * stroke without a keymap. Bindings in a named mode use the word tap, those outside it press or a
 * release form.
 */
#include <gtest/gtest.h>

#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/sway/SwayStrokeBindings.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::sway {
namespace {

TEST(SwayStrokeBindingsTest, AStrokeBecomesABindingByItsKeysSymbolWhoseMarkerReadsBackAsTheStroke) {
    const SwayKeymap keymap;
    struct Case {
        KeyStroke stroke;
        const char* press;
        const char* unbind;
    };
    // The last number of a marker is the sum of the modifier bits: control 262144 and option
    // 524288 give 786432, shift 131072 and command 1048576 give 1179648.
    const Case cases[] = {
        {{KeyCodes::k, KeyFlags::control | KeyFlags::option},
         "bindsym --no-repeat Ctrl+Mod1+k nop orvex-key press 40 786432",
         "unbindsym Ctrl+Mod1+k"},
        {{KeyCodes::returnKey, KeyFlags::command | KeyFlags::shift},
         "bindsym --no-repeat Shift+Mod4+Return nop orvex-key press 36 1179648",
         "unbindsym Shift+Mod4+Return"},
        {{KeyCodes::f5, 0}, "bindsym --no-repeat F5 nop orvex-key press 96 0", "unbindsym F5"},
        // Caps Lock is a modifier of the chord; bits that are no modifier are left out.
        {{KeyCodes::a, KeyFlags::capsLock | KeyFlags::numericPad},
         "bindsym --no-repeat Lock+a nop orvex-key press 0 65536",
         "unbindsym Lock+a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        // The keymap is asked by X key code, so a key added to the table must have one: the result
        // is dereferenced at once.
        const auto symbol = keymap.symbolName(*x11::xKeycodeOf(c.stroke.keyCode));
        ASSERT_TRUE(symbol);
        EXPECT_EQ(bindCommand(c.stroke, *symbol, false), c.press);
        EXPECT_EQ(unbindCommand(c.stroke, *symbol, false), c.unbind);
        // Only the part from "nop" on is parsed, as the options and the key's symbol belong to
        // bindsym.
        const std::string command = std::string(c.press).substr(std::string(c.press).find("nop"));
        const auto pressed = parseBindingCommand(command);
        ASSERT_TRUE(pressed);
        EXPECT_EQ(pressed->stroke.keyCode, c.stroke.keyCode);
        // The numericPad bit of the last case is gone after the round trip, hence the mask on the
        // expected side.
        EXPECT_EQ(pressed->stroke.modifiers, c.stroke.modifiers & KeyFlags::modifierMask);
        EXPECT_FALSE(pressed->release);

        const std::string release = bindCommand(c.stroke, *symbol, true);
        EXPECT_TRUE(release.starts_with("bindsym --release "));
        EXPECT_TRUE(parseBindingCommand(release.substr(release.find("nop")))->release);
        // Ten characters are "unbindsym " with its space, which leaves the key combination to
        // follow the --release option.
        EXPECT_EQ(unbindCommand(c.stroke, *symbol, true),
                  "unbindsym --release " + std::string(c.unbind).substr(10));
    }
}

TEST(SwayStrokeBindingsTest, AModesBindingReadsBackAsATapOfItsStroke) {
    const KeyStroke stroke{KeyCodes::k, KeyFlags::shift};
    const std::string command = modeBindCommand("orvex-sequence", stroke, "k");
    EXPECT_EQ(command,
              "mode \"orvex-sequence\" bindsym --no-repeat Shift+k nop orvex-key tap 40 131072");
    EXPECT_EQ(modeUnbindCommand("orvex-sequence", stroke, "k"),
              "mode \"orvex-sequence\" unbindsym Shift+k");
    // A tap is flagged as such and is not a release.
    EXPECT_EQ(parseBindingCommand(command.substr(command.find("nop"))),
              (BoundStroke{stroke, false, true}));
}

TEST(SwayStrokeBindingsTest, CommandsThatAreNotOursReadAsNoStroke) {
    // One wrong thing at a time: another command, a marker with no fields, missing modifiers, an
    // unknown word, a key code that is no number, and a trailing word.
    for (const char* command :
         {"exec foot", "nop orvex-key", "nop orvex-key press 40", "nop orvex-key hold 40 0",
          "nop orvex-key press forty 0", "nop orvex-key press 40 0 extra"}) {
        SCOPED_TRACE(command);
        EXPECT_FALSE(parseBindingCommand(command));
    }
}

}  // namespace
}  // namespace orvex::sway
