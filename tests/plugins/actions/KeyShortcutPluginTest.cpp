/*
 * Sends key combinations through the plug-in and compares the posted key events, in order, with
 * the expected lines. Parameters that are missing, out of range or of the wrong kind must give a
 * message naming the parameter and post no event.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/KeyShortcutPlugin.h"

namespace orvex {
namespace {

using ::testing::IsEmpty;

class KeyShortcutPluginTest : public DesktopPluginTest {
  protected:
    KeyShortcutPlugin plugin;
};

TEST_F(KeyShortcutPluginTest, PressesTheCombinationAsOftenAsAsked) {
    struct Case {
        Parameters params;
        std::vector<std::string> expected;
    };
    // A press is a keyDown followed by its keyUp, and the pair is finished before the next repeat,
    // so a repeat of 2 gives four lines. In the second case 0x240000 is 0x200000 plus 0x40000, and
    // just 0x40000 remains in the flags.
    const Case cases[] = {
        {{{"keycode", 40}, {"modifiers", 0x100000}},
         {"post-key keyDown 40 flags=0x100000 synthetic",
          "post-key keyUp 40 flags=0x100000 synthetic"}},
        // The key by name; bits beyond the modifiers (numeric pad) are not held.
        {{{"key", "f5"}, {"modifiers", 0x240000}, {"repeat", 2}},
         {"post-key keyDown 96 flags=0x40000 synthetic",
          "post-key keyUp 96 flags=0x40000 synthetic",
          "post-key keyDown 96 flags=0x40000 synthetic",
          "post-key keyUp 96 flags=0x40000 synthetic"}},
    };
    for (const Case& c : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, c.params), PluginResult::done());
        EXPECT_EQ(journal({"post-key"}), c.expected);
    }
}

TEST_F(KeyShortcutPluginTest, BadParametersNameWhatIsWrong) {
    // With neither "key" nor "keycode" given, the message asks for "keycode". 70000 lies above the
    // limit of 65535, and a repeat of 0 is refused instead of pressing nothing.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"keycode\" is missing"},
        {{{"keycode", 70000}}, "The parameter \"keycode\" must be a whole number from 0 to 65535"},
        {{{"key", "Hyper"}}, "The parameter \"key\" names no key: \"Hyper\""},
        {{{"keycode", 1}, {"repeat", 0}},
         "The parameter \"repeat\" must be a whole number from 1 to 100"},
        {{{"keycode", 1}, {"modifiers", "cmd"}},
         "The parameter \"modifiers\" must be a whole number from 0 to 4294967295"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"post-key"}), IsEmpty());
}

}  // namespace
}  // namespace orvex
