#include <gtest/gtest.h>

#include <set>

#include "base/AtomicFile.h"
#include "base/UndecodableFile.h"
#include "support/LogCapture.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

// The bytes survive under a name that says why and when, in the same folder; a second file set
// aside in the same second never replaces the first; the log names the reason and both paths.
TEST(UndecodableFileTest, KeepsEveryBadFileUnderANameThatSaysWhy) {
    testing::TemporaryHome home;
    testing::LogCapture log;
    const fs::path file = home / "DataStore.json";
    std::set<fs::path> kept;
    for (const std::string contents : {"first", "second", "third"}) {
        writeFileAtomically(file, contents);
        const std::optional<fs::path> aside =
            setAsideUndecodableFile(file, "type must be number, but is string", "DataPersistence");
        ASSERT_TRUE(aside);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_EQ(aside->parent_path(), home.root());
        EXPECT_TRUE(aside->filename().string().starts_with("DataStore.undecodable-"));
        EXPECT_EQ(aside->extension(), ".json");
        EXPECT_EQ(readFile(*aside), contents);
        kept.insert(*aside);
    }
    EXPECT_EQ(kept.size(), 3u);
    ASSERT_EQ(log.lines().size(), 3u);
    const std::string& line = log.lines()[0];
    EXPECT_TRUE(line.starts_with("[DataPersistence] " + file.string() +
                                 " does not decode (type must be number, but is string); its "
                                 "contents are kept in " +
                                 (home / "DataStore.undecodable-").string()))
        << line;
}

TEST(UndecodableFileTest, AFileThatCannotBeMovedIsLeftInPlaceAndSaysSo) {
    testing::TemporaryHome home;
    testing::LogCapture log;
    EXPECT_FALSE(setAsideUndecodableFile(home / "missing.json", "bad", "Test"));
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("left as it is and not written over"), std::string::npos);
}

}  // namespace
}  // namespace orvex
