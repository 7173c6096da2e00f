#include <gmock/gmock.h>

#include <fstream>

#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/PreferencePlugin.h"
#include "plugins/actions/SystemPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SystemPluginTest : public DesktopPluginTest {
  protected:
    SystemPlugin plugin;
};

TEST_F(SystemPluginTest, SessionActionsGoToTheSessionManager) {
    const std::pair<std::string, std::string> cases[] = {
        {"lockScreen", "screenLocked {}"},
        {"suspend", "suspendRequested {}"},
        {"logOut", "logOutRequested {}"},
    };
    for (const auto& [action, line] : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, {{"action", action}}), PluginResult::done());
        EXPECT_THAT(journal({"screen", "suspend", "logOut"}), ElementsAre(line));
    }
}

TEST_F(SystemPluginTest, FailuresNameTheParameterOrTheSessionManagersAnswer) {
    EXPECT_EQ(run(plugin, {}), PluginResult::failure("The parameter \"action\" is missing"));
    auto refusing = std::make_shared<Platform>(*platform);
    refusing->sessionControl = unavailableSessionControl("logind does not answer");
    platform = refusing;
    EXPECT_EQ(run(plugin, {{"action", "suspend"}}),
              PluginResult::failure("logind does not answer"));
}

TEST_F(SystemPluginTest, VolumeAndMuteGoToTheDefaultOutput) {
    const std::pair<Parameters, std::string> cases[] = {
        {{{"action", "setVolume"}, {"volume", 35}}, "volumeSet {\"volume\":0.35}"},
        {{{"action", "setVolume"}, {"volume", 0}}, "volumeSet {\"volume\":0.0}"},
        {{{"action", "mute"}}, "muteSet {\"muted\":true}"},
        {{{"action", "unmute"}}, "muteSet {\"muted\":false}"},
    };
    for (const auto& [params, line] : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, params), PluginResult::done());
        EXPECT_THAT(journal({"volume", "mute"}), ElementsAre(line));
    }
}

TEST_F(SystemPluginTest, VolumeFailuresNameTheParameterOrTheSoundServersAnswer) {
    const std::pair<Parameters, std::string> cases[] = {
        {{{"action", "setVolume"}}, "The parameter \"volume\" is missing"},
        {{{"action", "setVolume"}, {"volume", 101}},
         "The parameter \"volume\" must be from 0 to 100"},
        {{{"action", "setVolume"}, {"volume", -1}},
         "The parameter \"volume\" must be from 0 to 100"},
        {{{"action", "setVolume"}, {"volume", "loud"}},
         "The parameter \"volume\" must be a number"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    EXPECT_THAT(journal({"volume", "mute"}), IsEmpty());
    auto silent = std::make_shared<Platform>(*platform);
    silent->soundOutput = unavailableSoundOutput("no sound server answers");
    platform = silent;
    EXPECT_EQ(run(plugin, {{"action", "mute"}}), PluginResult::failure("no sound server answers"));
}

TEST_F(SystemPluginTest, EmptyingTheTrashRemovesItsItemsButNothingALinkPointsTo) {
    testing::TemporaryHome home;
    const auto trash = home.root() / "Trash";
    const auto outside = home.root() / "keep.txt";
    std::ofstream(outside) << "keep";
    std::filesystem::create_directories(trash / "files" / "folder" / "inner");
    std::ofstream(trash / "files" / "folder" / "inner" / "a.txt") << "a";
    std::ofstream(trash / "files" / "b.txt") << "b";
    std::filesystem::create_symlink(outside, trash / "files" / "link");
    std::filesystem::create_directory_symlink(home.root(), trash / "files" / "folder" / "home");
    std::filesystem::create_directories(trash / "info");
    for (const char* name : {"folder", "b.txt", "link"}) {
        std::ofstream(trash / "info" / (std::string(name) + ".trashinfo")) << "[Trash Info]";
    }
    std::ofstream(trash / "directorysizes") << "";

    EXPECT_EQ(SystemPlugin::emptyTrash(trash), 3u);
    EXPECT_TRUE(std::filesystem::is_empty(trash / "files"));
    EXPECT_TRUE(std::filesystem::is_empty(trash / "info"));
    EXPECT_FALSE(std::filesystem::exists(trash / "directorysizes"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    EXPECT_EQ(SystemPlugin::emptyTrash(home.root() / "never-used"), 0u);
}

TEST_F(SystemPluginTest, PreferencesOpenTheSettingsAtTheNamedPanel) {
    PreferencePlugin preferences;
    desktop->installApplication(
        {.name = "Settings", .bundleIdentifier = std::string(PreferencePlugin::settingsDesktopID)});
    EXPECT_EQ(run(preferences, {{"panel", "displays"}}), PluginResult::done());
    EXPECT_EQ(run(preferences, {}), PluginResult::done());
    EXPECT_EQ(run(preferences, {{"panel", "Dock"}}),
              PluginResult::failure("The parameter \"panel\" names no settings panel: \"Dock\""));
    EXPECT_THAT(journal({"open-app"}),
                ElementsAre("open-app org.gnome.Settings.desktop \"display\" pid=1001",
                            "open-app org.gnome.Settings.desktop pid=1001 already-running"));
}

}  // namespace
}  // namespace orvex
