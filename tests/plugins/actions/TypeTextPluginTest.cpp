/*
 * Runs the typing plug-in against a fake desktop and checks its effects through the desktop's
 * journal of posted input and its pasteboard. Where only the outcome matters a test calls run and
 * compares the returned result; where the moments in between matter it calls start, moves time
 * with the driver and looks at the collected results. Text goes out either as typed text or as a
 * pasteboard write followed by a key pair, and the later tests follow how the old clipboard comes
 * back.
 */
#include <gmock/gmock.h>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/TypeTextPlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class TypeTextPluginTest : public DesktopPluginTest {
  protected:
    TypeTextPlugin plugin;
    // Journal entries are picked by how they begin, so these three cover both ways of delivering
    // text and leave out entries such as application launches.
    const std::vector<std::string_view> input{"type-text", "post-key", "pasteboard-write"};
};

TEST_F(TypeTextPluginTest, TypesOrPastesByTheParameterAndByLength) {
    // The length equals the threshold exactly, so the cases below fix the boundary as inclusive: a
    // text of pasteThreshold characters with no usePaste is already pasted.
    const std::string longText(TypeTextPlugin::pasteThreshold, 'x');
    struct Case {
        Parameters params;
        std::vector<std::string> expected;
    };
    // An explicit usePaste wins over length in both directions: "short" is pasted and the long
    // text is typed. Empty text succeeds without any input. The pasting cases turn
    // restoreClipboard off, so the expected entries hold a single pasteboard write.
    const Case cases[] = {
        {{{"text", "héllo"}}, {"type-text \"héllo\""}},
        {{{"text", "short"}, {"usePaste", true}, {"restoreClipboard", false}},
         {"pasteboard-write \"short\"", "post-key keyDown 9 flags=0x40000 synthetic",
          "post-key keyUp 9 flags=0x40000 synthetic"}},
        {{{"text", longText}, {"usePaste", false}}, {"type-text \"" + longText + "\""}},
        {{{"text", longText}, {"restoreClipboard", false}},
         {"pasteboard-write \"" + longText + "\"", "post-key keyDown 9 flags=0x40000 synthetic",
          "post-key keyUp 9 flags=0x40000 synthetic"}},
        {{{"text", ""}}, {}},
    };
    for (const Case& c : cases) {
        // The cases share one desktop, so entries of the previous case must go before the exact
        // comparison.
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, c.params), PluginResult::done());
        EXPECT_EQ(journal(input), c.expected);
    }
}

// A terminal takes Control+V as a key of its own (xterm inserts the next key literally), so a
// paste meant for one would type nothing: its text is typed key by key, whatever its length.
TEST_F(TypeTextPluginTest, TextForATerminalIsTypedRatherThanPasted) {
    const std::string longText(TypeTextPlugin::pasteThreshold, 'x');
    const std::vector<std::string> pasted = {"pasteboard-write \"ls\"",
                                             "post-key keyDown 9 flags=0x40000 synthetic",
                                             "post-key keyUp 9 flags=0x40000 synthetic"};
    struct Case {
        fake::FakeApplication front;
        std::vector<std::string> expected;
    };
    // Every case asks for a paste, so typing shows that the terminal rule outranks usePaste. The
    // kitty case has no bundle identifier, so the name alone must be enough to recognise it; the
    // two editors show that other applications still get the paste.
    const Case cases[] = {
        {{.name = "XTerm", .bundleIdentifier = "debian-xterm"}, {"type-text \"ls\""}},
        {{.name = "Terminal", .bundleIdentifier = "org.gnome.Terminal"}, {"type-text \"ls\""}},
        {{.name = "kitty"}, {"type-text \"ls\""}},
        {{.name = "Mousepad", .bundleIdentifier = "org.xfce.mousepad"}, pasted},
        {{.name = "Text Editor", .bundleIdentifier = "org.gnome.TextEditor"}, pasted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.front.name);
        const int32_t pid = desktop->launchApplication(c.front);
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, {{"text", "ls"}, {"usePaste", true}, {"restoreClipboard", false}}),
                  PluginResult::done());
        EXPECT_EQ(journal(input), c.expected);
        desktop->quitApplication(pid);
    }
    // Here the paste would be chosen by length instead of by usePaste, and the terminal rule must
    // hold on that path too.
    desktop->launchApplication({.name = "UXTerm"});
    desktop->journal().clear();
    EXPECT_EQ(run(plugin, {{"text", longText}}), PluginResult::done());
    EXPECT_EQ(journal(input), std::vector<std::string>{"type-text \"" + longText + "\""});
}

TEST_F(TypeTextPluginTest, PasteRestoresTheClipboardAfterTheApplicationHadTimeToReadIt) {
    desktop->copyText("the user's text");
    // The pasteboard is already replaced when start returns, but the action stays open until the
    // old text is back, hence no result yet.
    start(plugin, {{"text", "pasted"}, {"usePaste", true}});
    EXPECT_THAT(results, IsEmpty());
    EXPECT_EQ(desktop->pasteboardText(), "pasted");

    driver.advance(TypeTextPlugin::restoreDelay);
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_EQ(desktop->pasteboardText(), "the user's text");
}

TEST_F(TypeTextPluginTest, PasteLeavesAClipboardTheUserChangedMeanwhile) {
    desktop->copyText("old");
    start(plugin, {{"text", "pasted"}, {"usePaste", true}});
    // This copy lands between the paste and the restore. Putting "old" back now would destroy what
    // the user just copied, so the restore is skipped and the action still ends as done.
    desktop->copyText("copied during the paste");
    driver.advance(TypeTextPlugin::restoreDelay);
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_EQ(desktop->pasteboardText(), "copied during the paste");
}

TEST_F(TypeTextPluginTest, AStopRestoresTheClipboardAtOnce) {
    desktop->copyText("old");
    start(plugin, {{"text", "pasted"}, {"usePaste", true}});
    // A stop cuts the wait short but must not skip the restore: the old text is back before the
    // test advances the clock, and the result is done, not a failure.
    stop->requestStop();
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_EQ(desktop->pasteboardText(), "old");
    // Passing the original deadline shows that the delayed restore does not report a second
    // result.
    driver.advance(TypeTextPlugin::restoreDelay);
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(TypeTextPluginTest, BadParametersFailBeforeAnythingIsTyped) {
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"text\" is missing"},
        {{{"text", 5}}, "The parameter \"text\" must be text"},
        {{{"text", "x"}, {"usePaste", "yes"}}, "The parameter \"usePaste\" must be true or false"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    // The journal is not cleared between the cases, so this one check covers all three failures.
    EXPECT_THAT(journal(input), IsEmpty());
}

TEST_F(TypeTextPluginTest, TheResultActionOfAStepIsAPasteThatThisPluginPerforms) {
    const Action action = TypeTextPlugin::resultAction("output");
    EXPECT_EQ(action.pluginClass, TypeTextPlugin::pluginClass);
    // The generated parameters go back through the plug-in, which proves that it accepts them as
    // they are.
    EXPECT_EQ(run(plugin, action.params), PluginResult::done());
    EXPECT_THAT(journal({"pasteboard-write"}), ElementsAre("pasteboard-write \"output\""));
}

}  // namespace
}  // namespace orvex
