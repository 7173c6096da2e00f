/*
 * Exercises a library that copies imported manuals into its own folder and lists them in a JSON
 * manifest. Each import stores the text under a generated name, adds an entry at the front of the
 * list and reports a change; removal undoes both text and entry. A later start rebuilds the list
 * from the manifest, so the tests open a second library on the same folder to see what lasted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "coach/manual/CoachManualLibrary.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using nlohmann::json;
using ::testing::ElementsAre;
using testing::TemporaryHome;

class CoachManualLibraryTest : public ::testing::Test {
  protected:
    // Opens a library on the shared home folder; calling it again plays the part of a restart. The
    // subscription is kept in the fixture, and each call replaces the one before it.
    std::unique_ptr<CoachManualLibrary> open() {
        auto library = std::make_unique<CoachManualLibrary>(home.paths(), clock);
        subscription = library->onDidChange.subscribe([this] { ++changes; });
        return library;
    }
    // Writes the source in binary mode so that its bytes, including line ends and invalid UTF-8,
    // reach the import unchanged. It lies outside the library's folder.
    std::filesystem::path file(const std::string& name, const std::string& text) {
        const auto path = home / "import" / name;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    // The names in the library's folder.
    std::vector<std::string> stored(const CoachManualLibrary& library) const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(library.libraryDirectory())) {
            names.push_back(entry.path().filename().string());
        }
        // Directory iteration has no fixed order, so the names are sorted before they are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    }

    TemporaryHome home;
    ManualClock clock;
    Subscription subscription;
    int changes = 0;
};

// Imports the same file twice, which gives two independent packages; duplicates are not merged.
// Title and source label come from the file name unless they are passed in.
TEST_F(CoachManualLibraryTest, ImportsAFileWholeAndKeepsItAcrossStarts) {
    auto library = open();
    EXPECT_EQ(library->libraryDirectory(), home / "data" / "Orvex Pro" / "CoachManuals");
    const auto guide = file("Guide.md", "\n# Guide\n\nPress the keys.\n\n");
    const auto first = library->addManual(guide);
    clock.advance(std::chrono::seconds(90));
    const auto second = library->addManual(guide, "Keys", "from the team");

    EXPECT_EQ(first.title, "Guide");
    EXPECT_EQ(first.sourceLabel, "Guide.md");
    EXPECT_EQ(second.title, "Keys");
    EXPECT_EQ(second.sourceLabel, "from the team");
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.storedFileName, second.storedFileName);
    // The stored name has an identifier of its own and cannot be worked out from the package's id.
    EXPECT_NE(first.storedFileName, first.id.string() + ".txt");
    EXPECT_THAT(first.storedFileName, ::testing::MatchesRegex("[0-9A-F-]{36}\\.txt"));
    EXPECT_EQ(readFile(library->libraryDirectory() / first.storedFileName),
              "\n# Guide\n\nPress the keys.\n\n");
    EXPECT_THAT(library->packages(), ElementsAre(second, first));
    EXPECT_EQ(changes, 2);

    const json manifest = json::parse(readFile(library->manifestURL()));
    ASSERT_EQ(manifest.size(), 2u);
    EXPECT_EQ(manifest[1]["id"], first.id.string());
    EXPECT_EQ(manifest[1]["storedFileName"], first.storedFileName);
    // The first import is second in the manifest because the newest comes first, and its time is
    // the clock's start, before the 90 seconds were added.
    EXPECT_DOUBLE_EQ(manifest[1]["addedAt"].get<double>(),
                     referenceSeconds(ManualClock::defaultWallStart()));
    EXPECT_EQ(open()->packages(), library->packages());
}

TEST_F(CoachManualLibraryTest, RefusesWhatIsNotTextAndChangesNothing) {
    auto library = open();
    struct Case {
        const char* name;
        std::string text;
        const char* error;
    };
    // Tells the refusals apart. The PDF is refused by its extension, in any case, although its
    // content is plain text. The stray byte e9 is not valid UTF-8. A file of zero bytes counts as
    // an unsupported format, while one of only white space is reported as empty.
    const std::vector<Case> cases{
        {"Manual.PDF", "%PDF-1.7 text",
         "Unsupported format “PDF import is not supported yet. Export or save as plain text or "
         "Markdown.”. Use .md, .markdown, or .txt."},
        {"notes.rst", "caf\xe9 latin-1", "Unsupported format “rst”. Use .md, .markdown, or .txt."},
        {"empty.txt", "", "Unsupported format “txt”. Use .md, .markdown, or .txt."},
        {"blank.md", " \n\t\r\n  ", "That file appears to be empty."},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        try {
            library->addManual(file(test.name, test.text));
            ADD_FAILURE() << "imported";
        } catch (const CoachManualLibraryError& error) {
            EXPECT_STREQ(error.what(), test.error);
        }
    }
    // A file that cannot be read raises a different exception type from one that is refused.
    EXPECT_THROW(library->addManual(home / "import" / "missing.md"), FileError);
    EXPECT_TRUE(library->packages().empty());
    EXPECT_TRUE(stored(*library).empty());
    EXPECT_EQ(changes, 0);

    // Any other extension is fine as long as the text is UTF-8.
    EXPECT_EQ(library->addManual(file("steps.log", "naïve steps")).title, "steps");
}

TEST_F(CoachManualLibraryTest, RemovingDeletesTheTextAndTheEntry) {
    auto library = open();
    const auto kept = library->addManual(file("a.txt", "first"));
    const auto gone = library->addManual(file("b.txt", "second"));
    library->remove(gone);
    EXPECT_THAT(library->packages(), ElementsAre(kept));
    EXPECT_EQ(stored(*library), (std::vector<std::string>{kept.storedFileName, "manifest.json"}));
    EXPECT_EQ(json::parse(readFile(library->manifestURL())).size(), 1u);
    // Two imports and one removal.
    EXPECT_EQ(changes, 3);
}

// Manuals follow the base text newest first, so Mail precedes Keys. Mail's own final line break is
// kept, which accounts for the additional empty line before its end marker.
TEST_F(CoachManualLibraryTest, FramesEachManualAfterTheBase) {
    auto library = open();
    EXPECT_EQ(library->appended("BASE"), "BASE");
    const auto older = library->addManual(file("Keys.md", "Press F1."), std::nullopt, "keys file");
    const auto lost = library->addManual(file("Lost.md", "gone soon"));
    library->addManual(file("Mail.txt", "Check mail.\n"));
    // Deletes the text behind the library's back. Its frame is then left out of the result, while
    // the running library still lists all three packages.
    std::filesystem::remove(library->libraryDirectory() / lost.storedFileName);

    EXPECT_EQ(library->appended("BASE"),
              "BASE\n\n"
              "--- REFERENCE MANUAL: Mail (Mail.txt) ---\n\nCheck mail.\n\n\n"
              "--- END REFERENCE: Mail ---\n\n"
              "--- REFERENCE MANUAL: Keys (keys file) ---\n\nPress F1.\n\n"
              "--- END REFERENCE: Keys ---");
    EXPECT_EQ(library->packages().size(), 3u);

    // At the next start the package whose text is gone is no longer listed; the manifest is
    // left as it is until the next change.
    const std::string manifest = readFile(library->manifestURL());
    auto restarted = open();
    ASSERT_EQ(restarted->packages().size(), 2u);
    EXPECT_EQ(restarted->packages()[1], older);
    EXPECT_EQ(readFile(library->manifestURL()), manifest);
}

// Neither entry can be accepted, so the list starts empty and the manifest is renamed. This keeps
// its content, which the next import would otherwise replace.
TEST_F(CoachManualLibraryTest, AnUndecodableManifestIsSetAsideNotWrittenOver) {
    std::filesystem::create_directories(home / "data" / "Orvex Pro" / "CoachManuals");
    const auto manifestPath = home / "data" / "Orvex Pro" / "CoachManuals" / "manifest.json";
    // One entry of a newer kind, and one that names a file outside the library.
    std::ofstream(manifestPath) << R"([{"id": 7}, {"id": "0F2B8A8E-6D41-4F0B-9E3A-1C2D3E4F5A6B",
        "title": "t", "sourceLabel": "s", "storedFileName": "../../secret", "addedAt": 0}])";
    auto library = open();
    EXPECT_TRUE(library->packages().empty());
    EXPECT_FALSE(std::filesystem::exists(manifestPath));
    const auto names = stored(*library);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_THAT(names[0], ::testing::StartsWith("manifest.undecodable-"));
}

}  // namespace
}  // namespace orvex
