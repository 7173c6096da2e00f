/*
 * Runs ClipboardPlugin against the fake desktop's clipboard and key journal. Reading, setting,
 * appending, clearing and pasting complete within run(). Copy has to wait: it presses the copy
 * keys, then looks at the clipboard at intervals on the manual clock until the content changes or
 * the time is up, so its tests use start() and advance the clock step by step.
 */
#include <gmock/gmock.h>

#include "plugins/actions/ClipboardPlugin.h"
#include "plugins/actions/DesktopPluginTest.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ClipboardPluginTest : public DesktopPluginTest {
  protected:
    ClipboardPlugin plugin;
};

TEST_F(ClipboardPluginTest, ReadsAndChangesTheClipboardsText) {
    struct Case {
        Parameters params;
        PluginResult result;
        std::optional<std::string> after;
    };
    // No parameters at all means get. Append puts the separator between the old text and the new.
    // Clear leaves an empty text, which is not the same as no text.
    const Case cases[] = {
        {{}, PluginResult::success("before"), "before"},
        {{{"action", "set"}, {"text", "new"}}, PluginResult::done(), "new"},
        {{{"action", "append"}, {"text", "more"}, {"separator", "\n"}},
         PluginResult::done(),
         "before\nmore"},
        {{{"action", "clear"}}, PluginResult::done(), ""},
    };
    for (const Case& c : cases) {
        // Every case starts from the same text, whatever the case before left behind.
        desktop->copyText("before");
        EXPECT_EQ(run(plugin, c.params), c.result);
        EXPECT_EQ(desktop->pasteboardText(), c.after);
    }
}

TEST_F(ClipboardPluginTest, AClipboardWithoutTextIsNoEmptyText) {
    desktop->copyNonText({"image/png"});
    EXPECT_EQ(run(plugin, {{"action", "get"}}),
              PluginResult::failure("The clipboard holds no text (image/png)"));
    // Append is refused too, since writing text would replace the image. The empty journal below
    // confirms that nothing was written.
    EXPECT_EQ(run(plugin, {{"action", "append"}, {"text", "x"}}),
              PluginResult::failure("The clipboard holds no text (image/png)"));
    EXPECT_THAT(journal({"pasteboard-write"}), IsEmpty());
}

TEST_F(ClipboardPluginTest, PastePressesThePasteKeys) {
    // One press is a key down followed by a key up with the same flags, and the order is checked.
    EXPECT_EQ(run(plugin, {{"action", "paste"}}), PluginResult::done());
    EXPECT_THAT(journal({"post-key"}), ElementsAre("post-key keyDown 9 flags=0x40000 synthetic",
                                                   "post-key keyUp 9 flags=0x40000 synthetic"));
}

TEST_F(ClipboardPluginTest, CopyGivesWhatTheApplicationPutOnTheClipboard) {
    desktop->copyText("old");
    start(plugin, {{"action", "copy"}});
    EXPECT_THAT(journal({"post-key"}), ElementsAre("post-key keyDown 8 flags=0x40000 synthetic",
                                                   "post-key keyUp 8 flags=0x40000 synthetic"));
    // The clipboard still holds "old" from before the key press, and that must not be taken for
    // the copied text. Only after a change does the next look, one interval later, give a result.
    driver.advance(std::chrono::milliseconds(120));
    EXPECT_THAT(results, IsEmpty());
    desktop->copyText("selection");
    driver.advance(ClipboardPlugin::copyPollInterval);
    EXPECT_THAT(results, ElementsAre(PluginResult::success("selection")));
}

TEST_F(ClipboardPluginTest, CopyFailsWhenNothingWasCopiedInTime) {
    start(plugin, {{"action", "copy"}});
    // One millisecond before the timeout the step is still waiting, and the next one ends it. No
    // polling timer may remain afterwards.
    driver.advance(ClipboardPlugin::copyTimeout - std::chrono::milliseconds(1));
    EXPECT_THAT(results, IsEmpty());
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(results,
                ElementsAre(PluginResult::failure(
                    "Nothing was copied: the front application did not change the clipboard")));
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ClipboardPluginTest, BadParametersNameWhatIsWrong) {
    const std::pair<Parameters, std::string> cases[] = {
        {{{"action", "cut"}},
         "The parameter \"action\" must be one of get, set, append, clear, copy, paste, not "
         "\"cut\""},
        {{{"action", "set"}}, "The parameter \"text\" is missing"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
}

}  // namespace
}  // namespace orvex
