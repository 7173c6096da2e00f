/*
 * Checks session, volume and trash actions, and the opening of the settings. Actions that go to a
 * desktop service are run through the plug-in and read back from the journal, with a service
 * replaced by an unavailable one where its refusal matters. The trash tests call emptyTrash()
 * directly on folders in a temporary home, so they work on real files and links. They compare the
 * number of items removed and make sure that files reached through links survive.
 */
#include <gmock/gmock.h>

#include <fstream>
#include <optional>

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
        // Asking for the lines of all three actions shows whether one of them set off another as
        // well.
        EXPECT_THAT(journal({"screen", "suspend", "logOut"}), ElementsAre(line));
    }
}

TEST_F(SystemPluginTest, FailuresNameTheParameterOrTheSessionManagersAnswer) {
    EXPECT_EQ(run(plugin, {}), PluginResult::failure("The parameter \"action\" is missing"));
    // A changed copy replaces the const platform, and the next run gets it through context(). The
    // service's own text must become the failure.
    auto refusing = std::make_shared<Platform>(*platform);
    refusing->sessionControl = unavailableSessionControl("logind does not answer");
    platform = refusing;
    EXPECT_EQ(run(plugin, {{"action", "suspend"}}),
              PluginResult::failure("logind does not answer"));
}

TEST_F(SystemPluginTest, VolumeAndMuteGoToTheDefaultOutput) {
    // The parameter is a percentage, the service takes a fraction: 35 becomes 35 / 100 = 0.35. A
    // volume of 0 is a valid setting and not a missing one, and it does not turn into a mute.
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
    // 101 and -1 lie just outside the range and are refused, not moved to the nearest limit. A
    // text gets a different message from a number out of range.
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
    // Covers the four cases above, as nothing has cleared the journal since they ran.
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
    // Links to a file outside the trash: the link has to go and its target has to stay.
    std::filesystem::create_symlink(outside, trash / "files" / "link");
    // Points to the home, which holds both keep.txt and the trash itself. Following it would
    // delete the file and lead back into the folder being emptied.
    std::filesystem::create_directory_symlink(home.root(), trash / "files" / "folder" / "home");
    std::filesystem::create_directories(trash / "info");
    for (const char* name : {"folder", "b.txt", "link"}) {
        std::ofstream(trash / "info" / (std::string(name) + ".trashinfo")) << "[Trash Info]";
    }
    std::ofstream(trash / "directorysizes") << "";

    // Counts the entries directly under "files": folder, b.txt and link make 3. What lies inside
    // the folder is removed with it but not counted.
    EXPECT_EQ(SystemPlugin::emptyTrash(trash), 3u);
    EXPECT_TRUE(std::filesystem::is_empty(trash / "files"));
    EXPECT_TRUE(std::filesystem::is_empty(trash / "info"));
    // The size cache is deleted as a file, while the folders "files" and "info" stay behind empty.
    EXPECT_FALSE(std::filesystem::exists(trash / "directorysizes"));
    EXPECT_TRUE(std::filesystem::exists(outside));
    // A trash folder that does not exist counts as empty and gives 0 instead of an error.
    EXPECT_EQ(SystemPlugin::emptyTrash(home.root() / "never-used"), 0u);
}

// Links at every depth of the trash, each to a folder of the user's that must keep its files:
// one inside the trash's folders goes itself, one in place of "files" or "info" leaves the trash
// whole and says why, and the trash folder itself may be a link to where the user keeps it.
TEST_F(SystemPluginTest, EmptyingTheTrashNeverFollowsALinkOutOfIt) {
    namespace fs = std::filesystem;
    struct Case {
        std::string name;
        // The place under the trash folder that is a link to the user's folder.
        fs::path link;
        // How many items the trash held, or nothing when it is refused.
        std::optional<size_t> items;
    };
    // The layout built below has two items, folder and b.txt. A link directly under "files" is a
    // third item, while a link deeper down, in "info" or in place of the size cache leaves the
    // count at 2.
    const Case cases[] = {
        {"files is a link", "files", std::nullopt},
        {"info is a link", "info", std::nullopt},
        {"an item is a link", "files/linked", 3},
        {"a link inside an item", "files/folder/linked", 2},
        {"a link deep inside an item", "files/folder/inner/deeper/linked", 2},
        {"an info file is a link", "info/linked.trashinfo", 2},
        {"the size cache is a link", "directorysizes", 2},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A new home for every case keeps the link of one out of the layout of the next.
        testing::TemporaryHome home;
        const fs::path trash = home / "Trash";
        const fs::path mine = home / "Documents";
        fs::create_directories(mine / "projects");
        std::ofstream(mine / "letter.txt") << "keep";
        std::ofstream(mine / "projects" / "plan.txt") << "keep";
        fs::create_directories(trash / "files" / "folder" / "inner" / "deeper");
        fs::create_directories(trash / "info");
        std::ofstream(trash / "files" / "b.txt") << "b";
        std::ofstream(trash / "info" / "b.txt.trashinfo") << "[Trash Info]";
        std::ofstream(trash / "info" / "folder.trashinfo") << "[Trash Info]";
        const fs::path link = trash / test.link;
        // Makes room for the link. For "files" and "info" a filled folder is in the way and
        // creating the link would fail; for the other places there is nothing to remove, which is
        // no error.
        fs::remove_all(link);
        fs::create_directory_symlink(mine, link);

        if (test.items) {
            // The count is taken from what was in the trash, so the link counts as one item at
            // most and the files behind it not at all.
            EXPECT_EQ(SystemPlugin::emptyTrash(trash), *test.items);
            EXPECT_TRUE(fs::is_empty(trash / "files"));
            EXPECT_TRUE(fs::is_empty(trash / "info"));
        } else {
            // The message must name the link that caused the refusal, here the full path of
            // "files" or "info".
            EXPECT_THAT([&] { SystemPlugin::emptyTrash(trash); },
                        ::testing::ThrowsMessage<std::runtime_error>(::testing::HasSubstr(
                            link.string() + " is a symbolic link, and emptying the trash "
                                            "never follows one out of the trash folder")));
            // Left whole: the trash's other folder keeps its items too.
            EXPECT_TRUE(fs::exists(
                trash / (test.link == "files" ? "info/b.txt.trashinfo" : "files/b.txt")));
        }
        // Checked whether the trash was emptied or refused: one file directly behind the link and
        // one a folder deeper, which a removal through the link would reach.
        EXPECT_TRUE(fs::exists(mine / "letter.txt"));
        EXPECT_TRUE(fs::exists(mine / "projects" / "plan.txt"));
    }
}

// The trash folder itself may be a link: the user keeps the trash there, and it is emptied.
TEST_F(SystemPluginTest, ATrashFolderThatIsALinkIsEmptiedWhereItLies) {
    testing::TemporaryHome home;
    // The real trash lies elsewhere, and the path handed to emptyTrash() is just a link to it.
    std::filesystem::create_directories(home / "disk" / "Trash" / "files");
    std::filesystem::create_directories(home / "disk" / "Trash" / "info");
    std::ofstream(home / "disk" / "Trash" / "files" / "old.txt") << "old";
    std::filesystem::create_directory_symlink(home / "disk" / "Trash", home / "Trash");
    // The item has no file in "info" and still counts as 1, so the number comes from "files".
    EXPECT_EQ(SystemPlugin::emptyTrash(home / "Trash"), 1u);
    // Looks at the real folder, not through the link: its contents must be gone while the folder
    // remains.
    EXPECT_TRUE(std::filesystem::is_empty(home / "disk" / "Trash" / "files"));
}

TEST_F(SystemPluginTest, PreferencesOpenTheSettingsAtTheNamedPanel) {
    PreferencePlugin preferences;
    // Registered under the plug-in's own constant, which has to equal the name written out in the
    // expected lines, org.gnome.Settings.desktop.
    desktop->installApplication(
        {.name = "Settings", .bundleIdentifier = std::string(PreferencePlugin::settingsDesktopID)});
    // The panel name is translated: "displays" reaches the application as "display".
    EXPECT_EQ(run(preferences, {{"panel", "displays"}}), PluginResult::done());
    // Without a panel the settings open with no argument. They run since the call before, hence
    // the same pid and "already-running".
    EXPECT_EQ(run(preferences, {}), PluginResult::done());
    EXPECT_EQ(run(preferences, {{"panel", "Dock"}}),
              PluginResult::failure("The parameter \"panel\" names no settings panel: \"Dock\""));
    // Two lines for three runs: the unknown panel "Dock" must fail before the application is
    // opened.
    EXPECT_THAT(journal({"open-app"}),
                ElementsAre("open-app org.gnome.Settings.desktop \"display\" pid=1001",
                            "open-app org.gnome.Settings.desktop pid=1001 already-running"));
}

}  // namespace
}  // namespace orvex
