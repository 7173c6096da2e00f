/*
 * Exercises atomic file replacement, stale temporary cleanup and folder creation against a real
 * file system, each test in its own temporary home. The tests call the library, then read the
 * result back through two helpers, one listing a folder's names and one reading permission bits.
 * Listing the whole folder, rather than looking for one file, is what reveals a temporary file
 * left behind by a successful or failed write.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>

#include "base/AtomicFile.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;

// Directory iteration has no defined order, so the names are sorted to compare with a fixed list.
// The order is by byte: a leading dot comes before capitals, and capitals before small letters.
std::vector<std::string> entriesOf(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

mode_t modeOf(const fs::path& path) {
    // Zeroed first, so a path that cannot be read gives mode 0, which matches none of the expected
    // modes.
    struct stat info {};
    ::stat(path.c_str(), &info);
    // Drops the file type but keeps the setuid, setgid and sticky bits, so a stray one would fail
    // the comparison too.
    return info.st_mode & 07777;
}

TEST(AtomicFileTest, ReplacesTheFileWithExactPermissionsAndLeavesNoTemporaryFile) {
    testing::TemporaryHome home;
    const auto file = home / "secret.json";
    writeFileAtomically(file, "old");
    writeFileAtomically(file, "{\"new\":true}", kOwnerReadWrite);
    EXPECT_EQ(readFile(file), "{\"new\":true}");
    EXPECT_EQ(modeOf(file), 0600u);
    EXPECT_EQ(entriesOf(home.root()), (std::vector<std::string>{"secret.json"}));
}

TEST(AtomicFileTest, StaleTemporaryFilesOfTheTargetAreRemovedOnceOldEnough) {
    testing::TemporaryHome home;
    const auto file = home / "DataStore.json";
    writeFileAtomically(file, "doc");
    const auto aged = [&](const std::string& name, std::chrono::minutes age) {
        writeFileAtomically(home / name, "left over");
        // The age is set after the write, since writing would bring the modification time back to
        // now.
        fs::last_write_time(home / name, fs::file_time_type::clock::now() - age);
    };
    aged(".DataStore.json.tmp-abc123", std::chrono::minutes(30));   // an interrupted save
    aged(".DataStore.json.tmp-def456", std::chrono::minutes(1));    // maybe a save under way
    aged(".Other.json.tmp-abc123", std::chrono::minutes(30));       // another file's
    aged(".DataStore.json.tmp-abc1234", std::chrono::minutes(30));  // not a name mkostemp makes

    // With a limit of ten minutes only the first file goes: it is 30 minutes old, belongs to this
    // target and has a six-character suffix. Each of the others misses one of these conditions.
    EXPECT_EQ(removeStaleTemporaryFiles(file, std::chrono::minutes(10)), 1u);
    EXPECT_EQ(entriesOf(home.root()),
              (std::vector<std::string>{".DataStore.json.tmp-abc1234", ".DataStore.json.tmp-def456",
                                        ".Other.json.tmp-abc123", "DataStore.json"}));
    // A folder that does not exist counts as nothing to remove, not as an error.
    EXPECT_EQ(removeStaleTemporaryFiles(home / "missing" / "x.json", std::chrono::minutes(10)), 0u);
}

TEST(AtomicFileTest, AFailedWriteKeepsTheOldFileAndCleansUp) {
    testing::TemporaryHome home;
    const auto file = home / "DataStore.json";
    writeFileAtomically(file, "precious");
    // A folder in the way of the rename makes the last step fail after the bytes were written.
    const auto blocked = home / "blocked";
    fs::create_directory(blocked);
    fs::create_directory(blocked / "inner");
    EXPECT_THROW(writeFileAtomically(blocked, "x"), FileError);
    EXPECT_EQ(readFile(file), "precious");
    EXPECT_EQ(entriesOf(home.root()), (std::vector<std::string>{"DataStore.json", "blocked"}));
}

TEST(AtomicFileTest, ErrorsNameTheFileAndTheReason) {
    testing::TemporaryHome home;
    try {
        writeFileAtomically(home / "missing" / "file.json", "x");
        FAIL() << "expected a FileError";
    } catch (const FileError& error) {
        EXPECT_EQ(error.errorNumber(), ENOENT);
        // Only the end of the path is compared, because the temporary home in front of it varies.
        EXPECT_NE(std::string(error.what()).find("missing/file.json"), std::string::npos);
    }
    EXPECT_THROW(readFile(home / "absent"), FileError);
}

TEST(AtomicFileTest, CreatesMissingFoldersWithThePermissionsAsked) {
    testing::TemporaryHome home;
    const auto nested = home / "a" / "b" / "OrvexPro";
    createDirectories(nested, kOwnerOnlyFolder);
    EXPECT_TRUE(fs::is_directory(nested));
    EXPECT_EQ(modeOf(nested), 0700u);
    // The parents made on the way get the requested mode as well, not just the last folder.
    EXPECT_EQ(modeOf(home / "a"), 0700u);
    createDirectories(nested);  // existing folders are fine
    writeFileAtomically(home / "plain", "x");
    // A regular file stands where a parent folder is needed, so this must be reported rather than
    // skipped.
    EXPECT_THROW(createDirectories(home / "plain" / "sub"), FileError);
}

// Our files are the owner's alone whatever the folder allows, and our folders are tightened even
// when they were made earlier with wider permissions.
TEST(AtomicFileTest, FilesAreOwnerOnlyAndPrivateFoldersAreTightened) {
    testing::TemporaryHome home;
    const auto open = home / "Orvex2";
    fs::create_directories(open);
    // Set explicitly because the mode given by create_directories depends on the process umask.
    fs::permissions(open, fs::perms(0755));
    writeFileAtomically(open / "DataStore.json", "{}");
    EXPECT_EQ(modeOf(open / "DataStore.json"), 0600u);

    createPrivateFolder(open);
    EXPECT_EQ(modeOf(open), 0700u);
    createPrivateFolder(home / "Logs" / "OrvexPro");
    EXPECT_EQ(modeOf(home / "Logs" / "OrvexPro"), 0700u);
}

}  // namespace
}  // namespace orvex
