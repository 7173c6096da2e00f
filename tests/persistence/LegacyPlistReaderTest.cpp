/*
 * Checks how LegacyPlistReader picks the folder that holds an earlier application's data and turns
 * the property lists in it into a DataStore. Each test writes small XML files under a temporary
 * home and then questions one reader built over that home's paths. The reader exists before the
 * files do, and the first test changes the folders between its questions, so the answers have to
 * follow the disk as it is at each call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "persistence/LegacyPlistReader.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using testing::TemporaryHome;

// Wraps `body` in the XML declaration and the plist element, so callers pass only the root value.
// The parent folders are made first because an ofstream creates none. The stream is a temporary
// that closes at the end of its statement, so the text is on disk before the reader looks for it.
void writePlist(const fs::path& file, const std::string& body) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">"
                        << body << "</plist>\n";
}

class LegacyPlistReaderTest : public ::testing::Test {
  protected:
    // Stays the first member: the ones below are initialised from it, in the order of declaration.
    TemporaryHome home_;
    LegacyPlistReader reader_{home_.paths()};
    fs::path orvex_ = home_ / "data" / "Orvex";
    fs::path nebo_ = home_ / "config" / "Preferences" / "Nebo";
};

TEST_F(LegacyPlistReaderTest, TheClassicFolderWinsOverNebosAndNeitherMeansNothing) {
    EXPECT_EQ(reader_.resolveLegacyDirectory(), std::nullopt);
    EXPECT_FALSE(reader_.hasLegacyData());
    EXPECT_EQ(reader_.loadDataStoreWithDetail().store, DataStore());
    EXPECT_EQ(reader_.legacyDataModificationDate(), std::nullopt);

    writePlist(nebo_ / "Actions.plist",
               "<dict><key>actionsarray</key><array><dict><key>actionID</key><integer>1</integer>"
               "</dict></array></dict>");
    EXPECT_EQ(reader_.resolveLegacyDirectory(), nebo_);
    EXPECT_TRUE(reader_.hasLegacyData());
    EXPECT_TRUE(reader_.legacyDataModificationDate().has_value());

    // The classic folder also holds the chat channels' settings, which alone do not make it the
    // earlier application's.
    fs::create_directories(orvex_);
    std::ofstream(orvex_ / "ChannelStore.json") << "{}";
    EXPECT_EQ(reader_.resolveLegacyDirectory(), nebo_);
    EXPECT_TRUE(reader_.hasLegacyData());

    // An empty dictionary is enough to claim the classic folder. From here on Nebo's action is out
    // of sight, which is why hasLegacyData turns false although that action is still on disk.
    writePlist(orvex_ / "Shortcuts.plist", "<dict/>");
    EXPECT_EQ(reader_.resolveLegacyDirectory(), orvex_);
    EXPECT_FALSE(reader_.hasLegacyData());
}

TEST_F(LegacyPlistReaderTest, EntityFilesGiveTheStoreItsCountersAndSkippedItems) {
    // The stored nextID of 7 is taken as it stands, not worked out from the highest actionID, 4.
    // The second action has nothing but its ID and still loads.
    writePlist(orvex_ / "Actions.plist",
               "<dict><key>nextID</key><integer>7</integer><key>actionsarray</key><array>"
               "<dict><key>actionID</key><integer>3</integer><key>actionname</key>"
               "<string>Type</string><key>actionclass</key><string>KeyboardShortcut</string>"
               "</dict><dict><key>actionID</key><integer>4</integer></dict></array></dict>");
    writePlist(orvex_ / "Shortcuts.plist",
               "<dict><key>shortcutsarray</key><array><dict><key>cutID</key><integer>2</integer>"
               "<key>cutname</key><string>Hello</string></dict></array></dict>");
    // Three faults in one file: nextID is a string, so the counter stays at 1; the trigger type of
    // the first launcher is not accepted; the second item is no dictionary at all.
    writePlist(orvex_ / "Launchers.plist",
               "<dict><key>nextID</key><string>9</string><key>launchersarray</key><array>"
               "<dict><key>launcherID</key><integer>1</integer><key>launchername</key>"
               "<string>Odd</string><key>launchertype</key><integer>8</integer></dict>"
               "<string>not a launcher</string></array></dict>");
    // A root of the wrong kind and a file that is no property list leave their entities empty.
    // Neither stops the load or adds a skipped item.
    writePlist(orvex_ / "Menus.plist", "<array/>");
    std::ofstream(orvex_ / "Palettes.plist") << "garbage";
    writePlist(orvex_ / "Preferences.plist",
               "<dict><key>sound</key><true/><key>volume</key><real>0.5</real></dict>");

    // Two actions and one shortcut; the two launcher items that cannot be loaded add nothing.
    EXPECT_EQ(reader_.countLegacyItems(orvex_), 3);
    const LegacyMigrationDetail detail = reader_.loadDataStoreWithDetail();
    EXPECT_EQ(detail.store.actions.size(), 2u);
    EXPECT_EQ(detail.store.actions[0].pluginClass, "KeyboardShortcut");
    EXPECT_EQ(detail.store.shortcuts.size(), 1u);
    EXPECT_TRUE(detail.store.launchers.empty());
    // The shortcut has ID 2, yet its counter is 1: a file without nextID gives the starting value.
    EXPECT_EQ(detail.store.nextIDs, (NextIdentifiers{.actions = 7,
                                                     .shortcuts = 1,
                                                     .launchers = 1,
                                                     .contexts = 1,
                                                     .menus = 1,
                                                     .palettes = 1}));
    EXPECT_EQ(detail.store.preferences.values,
              (Parameters{{"sound", AnyCodable(true)}, {"volume", AnyCodable(0.5)}}));
    // Skipped items keep the order of the file. The name and ID are reported where the entry has
    // them, and the plain string has neither.
    EXPECT_THAT(
        detail.skipped,
        ::testing::ElementsAre(
            LegacySkippedItem{"launcher", "Odd", "Unsupported or invalid launcher trigger", 1u},
            LegacySkippedItem{"launcher", "", "Could not parse launcher entry", std::nullopt}));
    EXPECT_EQ(detail.fullSummary(), detail.summary() + "; 2 items skipped");
}

}  // namespace
}  // namespace orvex
