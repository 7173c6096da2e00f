/*
 * Runs ApplicationPlugin against a fake desktop and compares the requests that the desktop wrote
 * in its journal, so no real program is started or ended. Each case installs and launches
 * applications first, clears the journal, runs one action and reads back the entries of the four
 * request kinds. The base fixture supplies the desktop, the platform and the run() and journal()
 * helpers.
 */
#include <gmock/gmock.h>

#include "plugins/actions/ApplicationPlugin.h"
#include "plugins/actions/DesktopPluginTest.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ApplicationPluginTest : public DesktopPluginTest {
  protected:
    ApplicationPlugin plugin;
    // The two identifiers differ in form: this one lacks the ".desktop" ending that the terminal's
    // has. One case looks the editor up with the ending added, and it must still be found.
    const fake::FakeApplication editor{
        .name = "Text Editor", .bundleIdentifier = "org.example.Editor", .path = "/usr/bin/editor"};
    const fake::FakeApplication terminal{.name = "Terminal",
                                         .bundleIdentifier = "org.example.Terminal.desktop",
                                         .path = "/usr/bin/terminal"};
    // Passed to journal() to pick out these kinds of entry and leave other desktop activity aside.
    const std::vector<std::string_view> requests{"open-app", "activate-app", "hide-app",
                                                 "terminate-app"};
};

// Without an action the application is launched. Names match regardless of case, as "text editor"
// shows. Quitting an application that is not running is a success that sends no request. Toggle
// depends on the state: an editor in front is hidden, one running behind is activated, and one not
// running is opened.
TEST_F(ApplicationPluginTest, EachActionAsksTheWorkspaceForWhatItMeans) {
    struct Case {
        Parameters params;
        bool editorRuns;
        bool editorInFront;
        std::vector<std::string> expected;
    };
    // The terminal always runs (pid 1001); the editor, when it runs, is pid 1002.
    const Case cases[] = {
        {{{"desktopID", "org.example.Editor"}},
         false,
         false,
         {"open-app org.example.Editor pid=1002"}},
        {{{"action", "launchHidden"}, {"path", "/usr/bin/editor"}},
         false,
         false,
         {"open-app /usr/bin/editor pid=1002", "hide-app pid=1002"}},
        {{{"action", "quit"}, {"name", "text editor"}}, true, false, {"terminate-app pid=1002"}},
        {{{"action", "quit"}, {"name", "Text Editor"}, {"force", true}},
         true,
         false,
         {"terminate-app pid=1002 force"}},
        {{{"action", "quit"}, {"name", "Text Editor"}}, false, false, {}},
        {{{"action", "activate"}, {"desktopID", "org.example.Editor.desktop"}},
         true,
         false,
         {"activate-app pid=1002"}},
        {{{"action", "hide"}, {"path", "/usr/bin/editor"}}, true, true, {"hide-app pid=1002"}},
        {{{"action", "toggle"}, {"path", "/usr/bin/editor"}}, true, true, {"hide-app pid=1002"}},
        {{{"action", "toggle"}, {"path", "/usr/bin/editor"}},
         true,
         false,
         {"activate-app pid=1002"}},
        {{{"action", "toggle"}, {"path", "/usr/bin/editor"}},
         false,
         false,
         {"open-app /usr/bin/editor pid=1002"}},
    };
    for (const Case& c : cases) {
        // A fresh desktop per case, so that the process identifiers repeat.
        desktop.reset();
        // Creates the new desktop and stores it through the pointer, so it has to come before any
        // use of `desktop` below.
        platform = std::make_shared<const Platform>(fake::makeFakePlatform(loop, &desktop));
        desktop->installApplication(editor);
        // Launched before the editor because identifiers are given out in order: the terminal
        // takes 1001 and leaves 1002 for the editor.
        desktop->launchApplication(terminal);
        if (c.editorRuns) {
            desktop->launchApplication(editor, c.editorInFront);
        }
        // The launches that set the scene must not count as requests of the plugin.
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, c.params), PluginResult::done()) << journal(requests).size();
        EXPECT_EQ(journal(requests), c.expected);
    }
}

// The message repeats whichever way of naming was used, the name or the path.
TEST_F(ApplicationPluginTest, AnApplicationThatCannotBeFoundIsNamedInTheFailure) {
    EXPECT_EQ(run(plugin, {{"name", "Nothing"}}),
              PluginResult::failure("No application named \"Nothing\" is running or installed"));
    EXPECT_EQ(run(plugin, {{"path", "/opt/none"}}),
              PluginResult::failure("No application at /opt/none"));
}

TEST_F(ApplicationPluginTest, BadParametersFailBeforeAnyRequest) {
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"desktopID\", \"name\" or \"path\" must name the application"},
        {{{"name", "A"}, {"path", "/b"}},
         "The parameter \"path\" cannot be given together with another way to name the "
         "application"},
        {{{"action", "restart"}, {"name", "A"}},
         "The parameter \"action\" must be one of launch, launchHidden, quit, activate, hide, "
         "toggle, not \"restart\""},
        {{{"name", "A"}, {"arguments", "-x"}},
         "The parameter \"arguments\" must be a list of texts"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    // Read once after all cases: a request sent by any one of them would still be in the journal.
    EXPECT_THAT(journal(requests), IsEmpty());
}

}  // namespace
}  // namespace orvex
