/*
 * Checks user defaults kept as one JSON object in a file, through typed reads, changes and the
 * file's exact text. Changes reach the disk at once, so a second object opened on the same path
 * sees them. The other tests cover the two kinds of trouble: contents that are not a JSON object,
 * which read as empty and are preserved beside the new file, and a place that cannot be written,
 * which raises an error.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "platform/linux/FileUserDefaults.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::TemporaryHome;

// Finds the preserved copies by the word "undecodable" in their file names. The folder must exist,
// or the directory iterator throws.
std::vector<fs::path> setAside(const fs::path& folder) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().find("undecodable") != std::string::npos) {
            found.push_back(entry.path());
        }
    }
    return found;
}

TEST(FileUserDefaultsTest, ValuesSurviveInAFileOnlyTheOwnerReads) {
    TemporaryHome home;
    const fs::path file = home.paths().userDefaultsFile();
    FileUserDefaults defaults(file);
    EXPECT_FALSE(defaults.value("oxGuideOverlayEnabled"));

    defaults.setValue("oxGuideOverlayEnabled", true);
    defaults.setValue("count", 3);
    defaults.setValue("ratio", 0.5);
    defaults.setValue("name", "Orvex");
    defaults.setValue("nested", json{{"b", 1}, {"a", 2}});
    defaults.removeValue("ratio");
    // Removing a key that was never set is not an error.
    defaults.removeValue("never-set");

    // Another process of ours reads the same file.
    const FileUserDefaults other(file);
    EXPECT_EQ(other.boolValue("oxGuideOverlayEnabled"), true);
    EXPECT_EQ(other.integerValue("count"), 3);
    EXPECT_EQ(other.stringValue("name"), "Orvex");
    EXPECT_FALSE(other.value("ratio"));
    // A value of another type is not converted: asking for text as a boolean gives no value.
    EXPECT_FALSE(other.boolValue("name"));
    // The keys come out sorted whatever the order they were set in, so "a" precedes "b" in the
    // nested object, and the text ends with a line break.
    EXPECT_EQ(readFile(file),
              "{\n  \"count\": 3,\n  \"name\": \"Orvex\",\n  \"nested\": {\n    \"a\": 2,\n"
              "    \"b\": 1\n  },\n  \"oxGuideOverlayEnabled\": true\n}\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, kOwnerReadWrite);
}

TEST(FileUserDefaultsTest, AnUnreadableFileReadsAsEmptyAndIsKeptAsideByTheNextChange) {
    const std::vector<std::string> contents{"{\"count\": 3", "[1, 2]", "", "\"text\""};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content);
        TemporaryHome home;
        const fs::path file = home.paths().userDefaultsFile();
        // An ofstream does not create missing folders, so the parent has to be made first.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << content;
        FileUserDefaults defaults(file);
        EXPECT_FALSE(defaults.value("count"));

        defaults.setValue("count", 4);
        EXPECT_EQ(defaults.integerValue("count"), 4);
        // Exactly one copy with the original bytes must remain, so the new value did not cost the
        // user the old contents.
        const auto kept = setAside(file.parent_path());
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(readFile(kept[0]), content);
    }
}

TEST(FileUserDefaultsTest, AValueThatCannotBeSavedIsAnErrorThatNamesIt) {
    TemporaryHome home;
    // The data home's folder is a file, so nothing can be written inside it.
    std::ofstream(home / "data") << "in the way";
    FileUserDefaults defaults(home.paths().userDefaultsFile());
    try {
        defaults.setValue("oxGuideOverlayEnabled", true);
        FAIL() << "saved in a folder that is a file";
    } catch (const UserDefaultsError& error) {
        // The key is looked for with its quotes, as the message should print it.
        EXPECT_NE(std::string(error.what()).find("\"oxGuideOverlayEnabled\""), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(readFile(home / "data"), "in the way");
}

}  // namespace
}  // namespace orvex
