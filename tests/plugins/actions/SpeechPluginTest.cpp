/*
 * Speaks texts and plays sounds on the simulated desktop, and checks three plug-ins that can only
 * fail on this system. Speech takes time on the manual clock, so its tests call start() and then
 * advance the clock or request a stop, watching both the results and isSpeaking(). The sound tests
 * use run() and read the journal.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/NotOnThisSystemPlugins.h"
#include "plugins/actions/SoundPlugin.h"
#include "plugins/actions/SpeechPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SpeechPluginTest : public DesktopPluginTest {
  protected:
    SpeechPlugin plugin;
};

TEST_F(SpeechPluginTest, WaitsUntilTheTextIsSpokenUnlessToldNotTo) {
    // The parameter "voice" is matched with the name here, "English", and not with the identifier.
    desktop->setVoices({{.identifier = "en-us", .name = "English", .language = "en-US"}});
    // Three words at 90 words a minute take two seconds.
    start(plugin, {{"text", "one two three"}, {"voice", "English"}, {"rate", 90}});
    EXPECT_THAT(journal({"speak"}), ElementsAre("speak \"one two three\" voice=English rate=90"));
    // One millisecond short of the two seconds, so the step must still be waiting; the next
    // millisecond completes it.
    driver.advance(std::chrono::milliseconds(1999));
    EXPECT_THAT(results, IsEmpty());
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));

    // With "wait" false the result comes without the clock moving, while the speech itself goes
    // on.
    start(plugin, {{"text", "later"}, {"wait", false}});
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_TRUE(desktop->isSpeaking());
}

TEST_F(SpeechPluginTest, AStopSilencesTheSpeech) {
    start(plugin, {{"text", "a long text to read"}});
    // The clock is not advanced, so the silence comes from the stop and not from the end of the
    // text. The step itself ends with done().
    stop->requestStop();
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_FALSE(desktop->isSpeaking());
}

TEST_F(SpeechPluginTest, FailuresNameTheParameterOrTheVoice) {
    // A rate of 1000 is above the limit of 450 and is refused, not lowered. No voices are set in
    // this test, so "Nobody" cannot be found.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"text\" is missing"},
        {{{"text", "hi"}, {"rate", 1000}},
         "The parameter \"rate\" must be a whole number from 80 to 450"},
        {{{"text", "hi"}, {"voice", "Nobody"}}, "Voice 'Nobody' not found"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_FALSE(desktop->isSpeaking());
}

TEST_F(SpeechPluginTest, SoundsPlayFilesThemeSoundsOrTheBeep) {
    SoundPlugin sounds;
    testing::TemporaryHome home;
    const auto file = home.root() / "ding.oga";
    std::ofstream(file) << "sound";
    // The parameters choose the kind of sound: none gives the beep with an empty name, "name" a
    // sound of the theme, and "file" the file under its full path.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, R"(soundPlayed {"kind":"beep","name":""})"},
        {{{"name", "complete"}}, R"(soundPlayed {"kind":"themeSound","name":"complete"})"},
        {{{"file", file.string()}},
         R"(soundPlayed {"kind":"file","name":")" + file.string() + "\"}"},
    };
    for (const auto& [params, line] : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(sounds, params), PluginResult::done());
        EXPECT_THAT(journal({"soundPlayed"}), ElementsAre(line));
    }
    // The last case left its line behind; clearing it lets the check at the end cover both
    // failures below.
    desktop->journal().clear();
    EXPECT_EQ(
        run(sounds, {{"file", (home.root() / "none.oga").string()}}),
        PluginResult::failure("There is no sound file at " + (home.root() / "none.oga").string()));
    // The file exists, so it is the combination with "name" that is refused.
    EXPECT_EQ(
        run(sounds, {{"file", file.string()}, {"name", "bell"}}),
        PluginResult::failure("The parameter \"name\" cannot be given together with \"file\""));
    EXPECT_THAT(journal({"soundPlayed"}), IsEmpty());
}

TEST_F(SpeechPluginTest, KindsOfAnotherDesktopFailAndSaySo) {
    AppleScriptPlugin appleScript;
    ShortcutsAppPlugin shortcuts;
    FocusModePlugin focus;
    // A valid-looking script changes nothing: the plug-in fails all the same and points to actions
    // that can do the work.
    EXPECT_EQ(run(appleScript, {{"source", "beep"}}),
              PluginResult::failure("AppleScript is not available on this system; a shell command "
                                    "or JavaScript action can do the work instead"));
    EXPECT_EQ(run(shortcuts, {}),
              PluginResult::failure("The Shortcuts app is not available on this system"));
    EXPECT_EQ(run(focus, {}),
              PluginResult::failure("Focus modes are not available on this system"));
}

}  // namespace
}  // namespace orvex
