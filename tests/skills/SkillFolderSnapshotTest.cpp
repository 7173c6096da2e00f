/*
 * Takes a snapshot of an installed skill's folder, changes or removes the folder, restores it and
 * compares the files byte for byte. The snapshot must be taken before the change it is meant to
 * undo. It is given a folder path and nothing else, so restoring leaves the document as the
 * manager last edited it.
 */
#include <gtest/gtest.h>

#include <map>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "model/DocumentCodec.h"
#include "skills/SkillFixtures.h"
#include "skills/SkillFolderSnapshot.h"
#include "skills/SkillManager.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

class SkillFolderSnapshotTest : public ::testing::Test {
  protected:
    // The last part is the default identifier of the sample skill, which names the folder that
    // `install` creates.
    std::filesystem::path folder() const { return manager.skillsDirectory() / "com.example.tools"; }
    std::map<std::string, std::string> files() const {
        // A map sorts by file name, so two listings compare equal whatever order the directory
        // iterator gives.
        std::map<std::string, std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder())) {
            found[entry.path().filename().string()] = readFile(entry.path());
        }
        return found;
    }
    void install(const std::string& version) {
        Skill skill = testing::sampleSkill();
        skill.version = version;
        manager.installSkill(encodeJsonText(skill), document);
    }

    testing::TemporaryHome home;
    ManualClock clock{*parseISO8601("2026-12-13T12:00:00Z")};
    SkillManager manager{home.paths(), clock, "http://127.0.0.1:9"};
    DataStore document;
};

TEST_F(SkillFolderSnapshotTest, AFirstInstallationIsTakenOutAgain) {
    // The folder does not exist yet, so restoring must delete it rather than leave it empty.
    const SkillFolderSnapshot before(folder());
    install("1.0.0");
    before.restore();
    EXPECT_FALSE(std::filesystem::exists(folder()));
    EXPECT_FALSE(manager.isInstalled("com.example.tools"));
}

// A file rewritten since, and an uninstall, each put back byte for byte, so that the record
// again lists what the saved document holds.
TEST_F(SkillFolderSnapshotTest, AnEarlierInstallationComesBackAsItWas) {
    install("1.0.0");
    const auto installed = files();
    // One file is the package and the other is the record of installed identifiers.
    ASSERT_EQ(installed.size(), 2u);

    const SkillFolderSnapshot beforeRewrite(folder());
    writeFileAtomically(folder() / "mapping.json", "{}");
    // Proves that the folder really changed; otherwise a restore that did nothing would pass.
    ASSERT_NE(files(), installed);
    beforeRewrite.restore();
    EXPECT_EQ(files(), installed);

    const SkillFolderSnapshot beforeUninstall(folder());
    manager.uninstallSkill("com.example.tools", document);
    // The folder itself is gone, so this restore has to create it again as well as its files.
    ASSERT_FALSE(std::filesystem::exists(folder()));
    beforeUninstall.restore();
    EXPECT_EQ(files(), installed);
    EXPECT_TRUE(manager.isInstalled("com.example.tools"));
}

}  // namespace
}  // namespace orvex
