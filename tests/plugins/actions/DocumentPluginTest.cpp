/*
 * Opens files and folders through three plug-ins on the simulated desktop and compares the journal
 * with lines written out in advance. Before a test starts, a temporary home is given a folder and
 * a file whose names must be percent-encoded in a URI. The parameters go through run(), which
 * yields one result, and journal() then shows what the desktop was asked to open. Tests that read
 * the journal once at the end depend on the order of the runs.
 */
#include <gmock/gmock.h>

#include <fstream>

#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/DocumentPlugin.h"
#include "plugins/actions/FolderPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class DocumentPluginTest : public DesktopPluginTest {
  protected:
    testing::TemporaryHome home;
    // The space and the accented letters are there to be encoded; home must stay declared above,
    // since both paths are derived from it during construction.
    std::filesystem::path folder = home.root() / "My Files";
    std::filesystem::path file = folder / "Résumé 1.txt";

    void SetUp() override {
        // The folder has to exist first: an ofstream creates the file but not its parent folders,
        // and it reports no error here.
        std::filesystem::create_directories(folder);
        std::ofstream(file) << "text";
    }
};

TEST_F(DocumentPluginTest, OpensWithTheDefaultHandlerOrTheNamedApplication) {
    DocumentPlugin plugin;
    desktop->installApplication(
        {.name = "Editor", .bundleIdentifier = "org.example.Editor", .path = "/usr/bin/editor"});
    // Spelled out by hand: the space becomes %20 and é its two UTF-8 bytes, %C3%A9. The path of
    // the home is inserted as it is, so the comparison needs a home path without characters to
    // escape.
    const std::string uri =
        "file://" + home.root().string() + "/My%20Files/R%C3%A9sum%C3%A9%201.txt";
    const std::string quotedPath = "\"" + file.string() + "\"";
    struct Case {
        Parameters params;
        std::string expected;
    };
    // The order counts, because the cases share one desktop. The second case launches the editor
    // as pid 1001; the third names it by its program path, finds that same process and gets the
    // suffix "already-running".
    const Case cases[] = {
        {{{"path", file.string()}}, "open-url " + uri},
        {{{"path", file.string()}, {"application", "org.example.Editor"}},
         "open-app org.example.Editor " + quotedPath + " pid=1001"},
        {{{"path", file.string()}, {"application", "/usr/bin/editor"}},
         "open-app /usr/bin/editor " + quotedPath + " pid=1001 already-running"},
    };
    for (const Case& c : cases) {
        desktop->journal().clear();
        EXPECT_EQ(run(plugin, c.params), PluginResult::done());
        EXPECT_THAT(journal({"open-url", "open-app"}), ElementsAre(c.expected));
    }
}

TEST_F(DocumentPluginTest, FoldersOpenAndItemsAreRevealedInTheFileManager) {
    FolderPlugin folders;
    FinderWindowPlugin windows;
    const std::string folderURI = "file://" + home.root().string() + "/My%20Files";
    const std::string fileURI = folderURI + "/R%C3%A9sum%C3%A9%201.txt";
    EXPECT_EQ(run(folders, {{"path", folder.string()}}), PluginResult::done());
    EXPECT_EQ(run(windows, {{"path", folder.string()}}), PluginResult::done());
    EXPECT_EQ(run(windows, {{"path", file.string()}, {"action", "reveal"}}), PluginResult::done());
    const std::string shown =
        "fileManagerShown {\"reveal\":false,\"uris\":[\"" + folderURI + "\"]}";
    // Asking for "open-url" as well makes a detour through the default handler show up as an extra
    // line.
    EXPECT_THAT(journal({"fileManagerShown", "open-url"}),
                ElementsAre(shown, shown,
                            "fileManagerShown {\"reveal\":true,\"uris\":[\"" + fileURI + "\"]}"));
}

TEST_F(DocumentPluginTest, WithoutAFileManagerServiceTheDefaultHandlerShowsTheFolder) {
    // The platform is const, so a copy is changed and put in its place; context() picks it up at
    // the next start, and the copy's other services still belong to the same desktop.
    auto plain = std::make_shared<Platform>(*platform);
    plain->fileManager = absentFileManager();
    platform = plain;
    FolderPlugin folders;
    FinderWindowPlugin windows;
    const std::string folderURI = "file://" + home.root().string() + "/My%20Files";
    EXPECT_EQ(run(folders, {{"path", folder.string()}}), PluginResult::done());
    EXPECT_EQ(run(windows, {{"path", file.string()}, {"action", "reveal"}}), PluginResult::done());
    // Revealing a file falls back to opening the folder that holds it, hence the same line twice.
    EXPECT_THAT(journal({"fileManagerShown", "open-url"}),
                ElementsAre("open-url " + folderURI, "open-url " + folderURI));
}

TEST_F(DocumentPluginTest, MissingItemsAndBadPathsFailWithoutOpeningAnything) {
    DocumentPlugin document;
    FolderPlugin folders;
    FinderWindowPlugin windows;
    const std::string missing = (folder / "gone.txt").string();
    struct Case {
        ActionPlugin* plugin;
        Parameters params;
        std::string message;
    };
    const Case cases[] = {
        {&document, {}, "The parameter \"path\" is missing"},
        {&document, {{"path", "notes.txt"}}, "The parameter \"path\" must be an absolute path"},
        {&document, {{"path", missing}}, "There is no file at " + missing},
        {&document,
         {{"path", file.string()}, {"application", ""}},
         "The parameter \"application\" is empty"},
        {&folders, {{"path", file.string()}}, "There is no folder at " + file.string()},
        {&windows, {{"path", missing}, {"action", "reveal"}}, "There is nothing at " + missing},
        {&windows,
         {{"path", file.string()}},
         "There is no folder at " + file.string() + "; reveal shows a file in its folder"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(*c.plugin, c.params), PluginResult::failure(c.message));
    }
    // Nothing clears the journal between the cases, so an opening by any of them would still be
    // found here.
    EXPECT_THAT(journal({"open-url", "open-app"}), IsEmpty());
}

}  // namespace
}  // namespace orvex
