/*
 * Performs file operations on a small real tree in a temporary home and checks both the returned
 * result and what is on disk afterwards. The fixture builds a work folder and, beside it, an
 * outside folder whose file is the target of a symbolic link in the work folder; an operation that
 * followed the link would change or reveal that file. The operation is a direct call that takes
 * the data folder and the time as arguments, so neither a loop nor the real trash is involved.
 * Successes rebuild the tree for each case, while failures share one tree that must come through
 * unchanged.
 */
#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <fstream>
#include <functional>

#include "base/AtomicFile.h"
#include "plugins/actions/FileOperationPlugin.h"
#include "support/PluginResultPrinting.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

class FileOperationPluginTest : public ::testing::Test {
  protected:
    // The paths below are initialized from home, and members are initialized in the order of their
    // declaration, so home has to stay first.
    testing::TemporaryHome home;
    fs::path work = home / "work";
    fs::path outside = home / "outside";
    fs::path dataHome = home / "data";
    // A fixed moment makes the deletion date in the trash info predictable.
    WallTime now = WallTime(std::chrono::seconds(1'700'000'000));

    void SetUp() override {
        fs::create_directories(work / "folder");
        fs::create_directories(outside);
        write(work / "a.txt", "alpha");
        write(work / "folder" / "inner.txt", "inner");
        write(outside / "secret.txt", "secret");
        // The link leads out of the work folder to a file with known text, so a write that went
        // through it would show up in secret.txt.
        fs::create_symlink(outside / "secret.txt", work / "link");
    }

    static void write(const fs::path& path, const std::string& text) {
        // The stream is a temporary that is closed at the end of this statement, so the text is on
        // disk before an operation looks at the file. Existing text is replaced.
        std::ofstream(path) << text;
    }
    static std::string read(const fs::path& path) { return readFile(path); }

    // The default text stands in for the previous action's output; a write without a content
    // parameter is expected to store it.
    PluginResult run(Parameters params, const std::string& previousResult = "previous") {
        return FileOperationPlugin::perform(params, previousResult, dataHome, now);
    }
    std::string p(const fs::path& path) const { return path.string(); }
};

TEST_F(FileOperationPluginTest, EachOperationActsOnTheNamedPathAndGivesItsResult) {
    struct Case {
        Parameters params;
        PluginResult expected;
        std::function<void()> check;
    };
    // An existing folder as destination receives the item under its own name, so a.txt copied to
    // "folder" gives folder/a.txt. A destination that doesn't exist becomes the new name, so
    // "folder" copied to "copy" gives copy/inner.txt. Append creates a missing file, a copied link
    // stays a link, and createFolder makes missing parents, accepts a folder that is already there
    // and drops a trailing slash from the path it returns.
    const Case cases[] = {
        {{{"operation", "read"}, {"path", p(work / "a.txt")}},
         PluginResult::success("alpha"),
         [] {}},
        {{{"operation", "write"}, {"path", p(work / "b.txt")}, {"content", "beta"}},
         PluginResult::success(p(work / "b.txt")),
         [&] { EXPECT_EQ(read(work / "b.txt"), "beta"); }},
        {{{"operation", "write"}, {"path", p(work / "a.txt")}},
         PluginResult::success(p(work / "a.txt")),
         [&] { EXPECT_EQ(read(work / "a.txt"), "previous"); }},
        {{{"operation", "append"}, {"path", p(work / "a.txt")}, {"content", "+more"}},
         PluginResult::success(p(work / "a.txt")),
         [&] { EXPECT_EQ(read(work / "a.txt"), "alpha+more"); }},
        {{{"operation", "append"}, {"path", p(work / "new.txt")}, {"content", "first"}},
         PluginResult::success(p(work / "new.txt")),
         [&] { EXPECT_EQ(read(work / "new.txt"), "first"); }},
        {{{"operation", "copy"}, {"path", p(work / "a.txt")}, {"destination", p(work / "folder")}},
         PluginResult::success(p(work / "folder" / "a.txt")),
         [&] {
             // A copy must leave its source in place, so both files are read.
             EXPECT_EQ(read(work / "folder" / "a.txt"), "alpha");
             EXPECT_EQ(read(work / "a.txt"), "alpha");
         }},
        {{{"operation", "copy"}, {"path", p(work / "folder")}, {"destination", p(work / "copy")}},
         PluginResult::success(p(work / "copy")),
         [&] { EXPECT_EQ(read(work / "copy" / "inner.txt"), "inner"); }},
        {{{"operation", "copy"},
          {"path", p(work / "a.txt")},
          {"destination", p(work / "folder" / "inner.txt")},
          {"overwrite", true}},
         PluginResult::success(p(work / "folder" / "inner.txt")),
         [&] { EXPECT_EQ(read(work / "folder" / "inner.txt"), "alpha"); }},
        {{{"operation", "copy"}, {"path", p(work / "link")}, {"destination", p(work / "folder")}},
         PluginResult::success(p(work / "folder" / "link")),
         [&] { EXPECT_TRUE(fs::is_symlink(work / "folder" / "link")); }},
        {{{"operation", "move"},
          {"path", p(work / "a.txt")},
          {"destination", p(work / "moved.txt")}},
         PluginResult::success(p(work / "moved.txt")),
         [&] {
             // Checking the new file alone would not tell a move from a copy.
             EXPECT_FALSE(fs::exists(work / "a.txt"));
             EXPECT_EQ(read(work / "moved.txt"), "alpha");
         }},
        {{{"operation", "rename"}, {"path", p(work / "a.txt")}, {"newName", "renamed.txt"}},
         PluginResult::success(p(work / "renamed.txt")),
         [&] { EXPECT_EQ(read(work / "renamed.txt"), "alpha"); }},
        {{{"operation", "createFolder"}, {"path", p(work / "new" / "deep")}},
         PluginResult::success(p(work / "new" / "deep")),
         [&] { EXPECT_TRUE(fs::is_directory(work / "new" / "deep")); }},
        {{{"operation", "createFolder"}, {"path", p(work / "folder") + "/"}},
         PluginResult::success(p(work / "folder")),
         [] {}},
    };
    for (const Case& c : cases) {
        // Earlier cases change or remove the files that later ones name, so each starts from a
        // fresh tree. Both folders must go before SetUp runs again, because create_symlink throws
        // when the link already exists. The cases hold only path strings, which stay valid.
        fs::remove_all(work);
        fs::remove_all(outside);
        SetUp();
        // The operation labels a failed comparison. at() throws if the key is absent, so each case
        // in this table needs one.
        EXPECT_EQ(run(c.params), c.expected) << *c.params.at("operation").stringValue();
        c.check();
    }
}

TEST_F(FileOperationPluginTest, NoOperationFollowsALinkOrReplacesWhatItWasNotToldTo) {
    struct Case {
        Parameters params;
        std::string message;
    };
    // Read, write and append refuse the link with the same words, hence the shared text.
    const std::string link = "The path \"" + p(work / "link") +
                             "\" is a symbolic link; it is not followed to what it points to";
    // Without overwrite, an occupied target is refused, and a link counts as occupying its name:
    // a.txt can't be renamed to "link". Copying "work" into "work/folder" is refused because the
    // copy would become part of its own source. createFolder fails on an existing file although it
    // accepts an existing folder. A new name with "/" could move the file to another folder, so
    // "../up.txt" is rejected.
    const Case cases[] = {
        {{{"operation", "read"}, {"path", p(work / "link")}}, link},
        {{{"operation", "write"}, {"path", p(work / "link")}, {"content", "x"}}, link},
        {{{"operation", "append"}, {"path", p(work / "link")}, {"content", "x"}}, link},
        {{{"operation", "copy"},
          {"path", p(work / "a.txt")},
          {"destination", p(work / "folder/inner.txt")}},
         "Could not copy to " + p(work / "folder/inner.txt") + ": File exists"},
        {{{"operation", "move"},
          {"path", p(work / "a.txt")},
          {"destination", p(work / "folder/inner.txt")}},
         "Could not move " + p(work / "a.txt") + ": File exists"},
        {{{"operation", "rename"}, {"path", p(work / "a.txt")}, {"newName", "link"}},
         "Could not rename " + p(work / "a.txt") + ": File exists"},
        {{{"operation", "copy"}, {"path", p(work)}, {"destination", p(work / "folder")}},
         "The parameter \"destination\" lies inside the folder being copied"},
        {{{"operation", "createFolder"}, {"path", p(work / "a.txt")}},
         "Could not create the folder " + p(work / "a.txt") + ": File exists"},
        {{{"operation", "read"}, {"path", p(work / "nope")}},
         "Could not read " + p(work / "nope") + ": No such file or directory"},
        {{{"operation", "read"}, {"path", p(work / "folder")}},
         "Could not read " + p(work / "folder") + ": Is a directory"},
        {{{"operation", "read"}, {"path", "work/a.txt"}},
         "The parameter \"path\" must be an absolute path or start with \"~\""},
        {{{"operation", "read"}}, "The parameter \"path\" is missing"},
        {{{"operation", "delete"}, {"path", p(work)}},
         "The parameter \"operation\" must be one of: copy, move, rename, trash, createFolder, "
         "read, write, append"},
        {{{"operation", "rename"}, {"path", p(work / "a.txt")}, {"newName", "../up.txt"}},
         "The parameter \"newName\" must be a name without \"/\", not \".\" or \"..\""},
        {{{"operation", "copy"}, {"path", p(work / "a.txt")}},
         "The parameter \"destination\" is missing"},
    };
    // The tree is not rebuilt between cases. Each failure has to leave it as it was, both for the
    // next case and for the checks after the loop.
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.params), PluginResult::failure(c.message));
    }
    // The message alone doesn't prove that nothing was touched, so the link, its target and the
    // files named as sources or destinations are checked too.
    EXPECT_EQ(read(outside / "secret.txt"), "secret");
    EXPECT_EQ(read(work / "a.txt"), "alpha");
    EXPECT_EQ(read(work / "folder" / "inner.txt"), "inner");
    EXPECT_TRUE(fs::is_symlink(work / "link"));
}

TEST_F(FileOperationPluginTest, WritingKeepsTheReplacedFilesPermissions) {
    // Owner-only access is narrower than what a new file gets under a usual umask, so a write that
    // swapped in a new file without carrying the mode over would be noticed.
    fs::permissions(work / "a.txt", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(run({{"operation", "write"}, {"path", p(work / "a.txt")}, {"content", "new"}})
                    .is<PluginResult::Success>());
    // The mask leaves only the read, write and execute bits for the comparison.
    EXPECT_EQ(fs::status(work / "a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileOperationPluginTest, TrashMovesItemsIntoTheHomeTrashWithTheirInfo) {
    // The deletion date is written in local time, so the expected text is worked out in the
    // machine's zone and not fixed as a literal. tm_year counts from 1900 and tm_mon from 0, hence
    // the additions below.
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    ::localtime_r(&seconds, &local);
    const std::string date =
        fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", local.tm_year + 1900, local.tm_mon + 1,
                    local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    const fs::path trash = dataHome / "Trash";

    // The space and the percent sign are there for the encoding: in the info file "a b%.txt"
    // becomes "a%20b%25.txt" with the slashes kept, while the trashed file keeps its plain name.
    // The work folder's path is inserted unencoded, so the temporary home must not contain
    // characters that need encoding.
    write(work / "a b%.txt", "one");
    EXPECT_EQ(run({{"operation", "trash"}, {"path", p(work / "a b%.txt")}}),
              PluginResult::success(p(trash / "files" / "a b%.txt")));
    EXPECT_EQ(read(trash / "info" / "a b%.txt.trashinfo"),
              "[Trash Info]\nPath=" + p(work) + "/a%20b%25.txt\nDeletionDate=" + date + "\n");

    // A second item of the same name must not replace the first. The number goes before the
    // extension, giving "a b% 2.txt", and the info file takes the same new name so that the pair
    // stays together.
    write(work / "a b%.txt", "two");
    EXPECT_EQ(run({{"operation", "trash"}, {"path", p(work / "a b%.txt")}}),
              PluginResult::success(p(trash / "files" / "a b% 2.txt")));
    EXPECT_EQ(read(trash / "files" / "a b% 2.txt"), "two");
    EXPECT_TRUE(fs::exists(trash / "info" / "a b% 2.txt.trashinfo"));

    // A link goes to the trash itself; what it points to stays.
    EXPECT_TRUE(
        run({{"operation", "trash"}, {"path", p(work / "link")}}).is<PluginResult::Success>());
    // is_symlink looks at the entry itself, so a copy of the target's text under this name would
    // not pass.
    EXPECT_TRUE(fs::is_symlink(trash / "files" / "link"));
    EXPECT_EQ(read(outside / "secret.txt"), "secret");

    EXPECT_EQ(run({{"operation", "trash"}, {"path", p(work / "gone")}}),
              PluginResult::failure("Could not move to the trash " + p(work / "gone") +
                                    ": No such file or directory"));
}

}  // namespace
}  // namespace orvex
