/*
 * Installs, lists, exports and uninstalls skills in a temporary home, checking the document in
 * memory and the files on disk together. Installing gives each entity a new identifier from the
 * document's counters, rewrites the references to match and stores the package beside a record of
 * the new identifiers, which uninstalling later uses to remove them. Tests of refusal compare the
 * document with a copy taken beforehand, so a half-finished change shows up. Later tests cover
 * links, pipes, export and the catalogue's addresses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <map>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/DateFormats.h"
#include "model/DocumentCodec.h"
#include "model/InstalledSkillRecord.h"
#include "platform/UserDefaults.h"
#include "skills/SkillCatalogue.h"
#include "skills/SkillError.h"
#include "skills/SkillFixtures.h"
#include "skills/SkillManager.h"
#include "skills/SkillPackage.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::sampleSkill;

// Works for a vector of any entity with an `id` and keeps its order, so expectations can check
// order as well as content.
std::vector<EntityID> idsOf(const auto& entities) {
    std::vector<EntityID> ids;
    for (const auto& entity : entities) {
        ids.push_back(entity.id);
    }
    return ids;
}

std::vector<std::string> idsOfSkills(const std::vector<Skill>& skills) {
    std::vector<std::string> ids;
    for (const Skill& skill : skills) {
        ids.push_back(skill.id);
    }
    return ids;
}

// A document the user made: one of each kind, counters ahead of them.
DataStore userDocument() {
    // These identifiers overlap with the sample skill's: both have an action 1. A reference left
    // unchanged by installation would therefore land on the user's entity instead of failing
    // visibly.
    DataStore document;
    document.actions = {Action{.id = 1, .name = "Mine"}};
    document.shortcuts = {Shortcut{.id = 1, .name = "Mine", .actions = {ActionReference{.id = 1}}}};
    Launcher launcher;
    launcher.id = 2;
    document.launchers = {launcher};
    document.contexts = {Context{.id = 3, .name = "Mine"}};
    // The counters lie ten apart, so an identifier taken from the wrong kind's counter is easy to
    // see in a failed check.
    document.nextIDs = {.actions = 10, .shortcuts = 20, .launchers = 30, .contexts = 40};
    // Done before a test copies the document, so what it adds counts as part of the user's own
    // content and not as a change made by installing.
    document.ensureMainMenu();
    return document;
}

class SkillManagerTest : public ::testing::Test {
  protected:
    testing::TemporaryHome home;
    ManualClock clock{*parseISO8601("2026-12-13T12:00:00Z")};
    // The address fills a constructor parameter; these tests install from memory or from files and
    // download nothing.
    SkillManager manager{home.paths(), clock, "http://127.0.0.1:9"};

    std::filesystem::path folderOf(const std::string& id) const {
        return manager.skillsDirectory() / id;
    }
};

TEST_F(SkillManagerTest, InstallTakesCounterIdentifiersRemapsReferencesAndRecordsThem) {
    DataStore document = userDocument();
    // Actions 1 and 2 become 10 and 11, shortcut 5 becomes 20, launcher 3 becomes 30 and context 4
    // becomes 40. The action counter moves on to 12, and the user's own action 1 stays first in
    // the list.
    const Skill installed = manager.installSkill(encodeJsonText(sampleSkill()), document);

    // The date comes from the manual clock, so it can be compared exactly.
    EXPECT_EQ(installed.installDate, clock.wallNow());
    EXPECT_THAT(idsOf(document.actions), ElementsAre(1, 10, 11));
    EXPECT_EQ(document.nextIDs.actions, 12u);
    ASSERT_EQ(document.shortcuts.size(), 2u);
    const Shortcut& shortcut = document.shortcuts[1];
    EXPECT_EQ(shortcut.id, 20u);
    EXPECT_EQ(shortcut.actions[0].id, 10u);
    EXPECT_EQ(shortcut.actions[1].id, 11u);
    EXPECT_EQ(shortcut.launchers[0].id, 30u);
    EXPECT_EQ(shortcut.contexts[0].id, 40u);

    const auto folder = folderOf("com.example.tools");
    EXPECT_EQ(decodeJsonText<Skill>(readFile(folder / "skill.json")), installed);
    // The record holds the new identifiers, not those in the package, because the new ones are
    // what uninstalling must find in the document.
    EXPECT_EQ(decodeJsonText<InstalledSkillRecord>(readFile(folder / "mapping.json")),
              (InstalledSkillRecord{.skillID = "com.example.tools",
                                    .shortcutIDs = {20},
                                    .actionIDs = {10, 11},
                                    .launcherIDs = {30},
                                    .contextIDs = {40}}));
    EXPECT_THAT(readFile(folder / "skill.json"),
                HasSubstr("\"installDate\": \"2026-12-13T12:00:00Z\""));
    EXPECT_THAT(idsOfSkills(manager.loadInstalledSkills()), ElementsAre("com.example.tools"));
}

TEST_F(SkillManagerTest, UninstallLeavesTheDocumentAsItWasApartFromItsCounters) {
    const DataStore before = userDocument();
    DataStore document = before;
    manager.installSkill(encodeJsonText(sampleSkill()), document);
    manager.uninstallSkill("com.example.tools", document);

    DataStore expected = before;
    // Counters are not wound back when a skill goes. Here the action counter stays at 12, so 10
    // and 11 are not given out a second time.
    expected.nextIDs = document.nextIDs;
    EXPECT_EQ(document, expected);
    EXPECT_EQ(document.nextIDs.actions, 12u);
    EXPECT_FALSE(std::filesystem::exists(folderOf("com.example.tools")));
    EXPECT_TRUE(manager.loadInstalledSkills().empty());
    // The skills directory itself remains, and being empty shows that no temporary file was left
    // there either.
    EXPECT_TRUE(std::filesystem::is_empty(manager.skillsDirectory()));
}

// A second copy would leave the first one's entities with no record to remove them: it waits
// until the skill is uninstalled, which then leaves nothing of it behind.
TEST_F(SkillManagerTest, AnInstalledSkillIsNotInstalledAgainUntilItIsUninstalled) {
    const DataStore before = userDocument();
    DataStore document = before;
    manager.installSkill(encodeJsonText(sampleSkill()), document);
    const DataStore afterFirst = document;
    // Reads both files afresh at each call, so a refused installation that had rewritten either
    // one would be noticed.
    const auto files = [&] {
        const auto folder = folderOf("com.example.tools");
        return std::pair(readFile(folder / "skill.json"), readFile(folder / "mapping.json"));
    };
    const auto filesAfterFirst = files();

    Skill newer = sampleSkill();
    newer.version = "2.0.0";
    // The same version and a newer one are both refused: an installed identifier is enough, and
    // versions are not compared.
    for (const Skill& again : {sampleSkill(), newer}) {
        try {
            manager.installSkill(encodeJsonText(again), document);
            ADD_FAILURE() << "installed " << again.version << " over the installed copy";
        } catch (const SkillError& error) {
            EXPECT_EQ(error.kind(), SkillError::Kind::alreadyInstalled);
            EXPECT_EQ(std::string(error.what()),
                      "Skill 'com.example.tools' is already installed; uninstall it first to "
                      "install it again.");
        }
        // Checked after each attempt, so a change made by the first cannot be hidden by the
        // second.
        EXPECT_EQ(document, afterFirst);
        EXPECT_EQ(files(), filesAfterFirst);
    }

    manager.uninstallSkill("com.example.tools", document);
    DataStore expected = before;
    expected.nextIDs = document.nextIDs;
    EXPECT_EQ(document, expected);
    // The newer package that was refused above is accepted once the old copy is gone.
    manager.installSkill(encodeJsonText(newer), document);
    EXPECT_EQ(document.shortcuts.size(), 2u);
}

TEST_F(SkillManagerTest, UninstallingWhatIsNotInstalledSaysSoAndTouchesNothing) {
    DataStore document = userDocument();
    manager.installSkill(encodeJsonText(sampleSkill()), document);
    const DataStore before = document;
    // A folder outside the skill directory that a crafted id would reach.
    std::filesystem::create_directories(home / "data" / "Orvex Pro" / "victim");
    // This record claims action 1, which is the user's own. If "../victim" were followed out of
    // the skills directory, uninstalling would delete that action and this folder.
    writeFileAtomically(home / "data" / "Orvex Pro" / "victim" / "mapping.json",
                        encodeJsonText(InstalledSkillRecord{.skillID = "x", .actionIDs = {1}}));
    // As paths, the empty identifier would mean the skills directory itself and ".." its parent.
    // Such identifiers get the same answer as a well-formed one that is not installed.
    for (const std::string id : {"com.example.other", "../victim", "", "..", "/tmp", "a/b"}) {
        try {
            manager.uninstallSkill(id, document);
            ADD_FAILURE() << id << " was uninstalled";
        } catch (const SkillError& error) {
            EXPECT_EQ(error.kind(), SkillError::Kind::skillNotFound);
            EXPECT_EQ(std::string(error.what()), "Skill '" + id + "' is not installed.");
        }
    }
    EXPECT_EQ(document, before);
    EXPECT_TRUE(std::filesystem::exists(home / "data" / "Orvex Pro" / "victim" / "mapping.json"));
}

TEST_F(SkillManagerTest, HostilePackagesAreRefusedBeforeAnythingChanges) {
    // The identifier is passed as JSON, so a case can supply a number as well as a string.
    const auto withID = [](const nlohmann::json& id) {
        auto json = nlohmann::json::parse(encodeJsonText(sampleSkill()));
        json["id"] = id;
        return json.dump();
    };
    auto mistyped = nlohmann::json::parse(encodeJsonText(sampleSkill()));
    mistyped["shortcuts"] = "all of them";
    auto badReference = nlohmann::json::parse(encodeJsonText(sampleSkill()));
    // Identifiers are unsigned, so a negative one must be refused by the decoder and not wrapped
    // round to a huge value.
    badReference["shortcuts"][0]["actions"][0]["id"] = -1;
    std::string oversized = encodeJsonText(sampleSkill());
    // The padding alone is as long as the limit, so together with the skill's own text the package
    // exceeds it. The error expected is the one for an invalid skill, not one from decoding.
    oversized.insert(oversized.size() - 2, std::string(kMaxSkillPackageBytes, ' '));
    struct Case {
        std::string name;
        std::string package;
        bool skillError;  // else the decoder's error
    };
    // Text that does not decode, or has a value of the wrong type, gives the decoder's error. A
    // package that decodes but has an unusable identifier gives a SkillError. The 100000 open
    // brackets must end in an ordinary decoding error rather than exhaust the stack.
    const Case cases[] = {
        {"parent folder", withID("../../evil"), true},
        {"absolute path", withID("/tmp/evil"), true},
        {"nested path", withID("a/b"), true},
        {"dot dot", withID(".."), true},
        {"hidden", withID(".hidden"), true},
        {"empty id", withID(""), true},
        {"very long id", withID(std::string(201, 'a')), true},
        {"id a number", withID(7), false},
        {"no id", R"({"name":"x"})", false},
        {"entities not a list", mistyped.dump(), false},
        {"negative identifier", badReference.dump(), false},
        {"not JSON", "PK\x03\x04 zip bytes", false},
        {"deeply nested", std::string(100000, '['), false},
        {"oversized", oversized, true},
    };
    DataStore document = userDocument();
    const DataStore before = document;
    for (const Case& test : cases) {
        try {
            manager.installSkill(test.package, document);
            ADD_FAILURE() << test.name << " installed";
        } catch (const SkillError& error) {
            // The type of the exception tells at which stage the package was refused.
            EXPECT_TRUE(test.skillError) << test.name;
            EXPECT_EQ(std::string(error.what()),
                      "The .oxskill file does not contain a valid skill.");
        } catch (const DocumentDecodingError&) {
            EXPECT_FALSE(test.skillError) << test.name;
        }
    }
    EXPECT_EQ(document, before);
    // Even the parent of the skills directory is missing, so each refusal came before the first
    // write.
    EXPECT_FALSE(std::filesystem::exists(home / "data" / "Orvex Pro"));
    // Appending an absolute path with the filesystem library's / operator discards the left side,
    // so such an identifier used as a folder name would end up here.
    EXPECT_FALSE(std::filesystem::exists("/tmp/evil"));
}

// The path the user names may be a link of their own; a folder's package must be its own file,
// and nothing but a regular file is read.
TEST_F(SkillManagerTest, InstallsFromAPackageFileOrAFolderThroughTheUsersLinksButNotFromPipes) {
    std::filesystem::create_directories(home / "store" / "folder");
    const auto writePackage = [](const std::filesystem::path& path, const std::string& id) {
        writeFileAtomically(path, encodeJsonText(sampleSkill(id)));
    };
    writePackage(home / "tools.oxskill", "com.example.file");
    writePackage(home / "store" / "linked.oxskill", "com.example.linked-file");
    writePackage(home / "store" / "folder" / "skill.json", "com.example.linked-folder");
    std::filesystem::create_symlink(home / "store" / "linked.oxskill", home / "link.oxskill");
    // A relative target is resolved from the link's own folder, so this makes a chain of two links
    // to the stored package.
    std::filesystem::create_symlink("link.oxskill", home / "link-to-link.oxskill");
    std::filesystem::create_directory_symlink(home / "store" / "folder", home / "folder-link");
    DataStore document = userDocument();
    manager.installSkillFrom(home / "tools.oxskill", document);
    manager.installSkillFrom(home / "link-to-link.oxskill", document);
    manager.installSkillFrom(home / "folder-link", document);
    EXPECT_THAT(
        idsOfSkills(manager.loadInstalledSkills()),
        ElementsAre("com.example.file", "com.example.linked-file", "com.example.linked-folder"));

    std::filesystem::create_directories(home / "linked");
    // The target is a good package that has just been installed from its real path, so what gets
    // refused here is the link and not the content.
    std::filesystem::create_symlink(home / "tools.oxskill", home / "linked" / "skill.json");
    ::mkfifo((home / "pipe.oxskill").c_str(), 0600);
    // Opening a pipe for reading normally blocks until something writes to it. A missing check for
    // regular files could therefore hang this test instead of failing it.
    std::filesystem::create_symlink(home / "pipe.oxskill", home / "pipe-link.oxskill");
    std::filesystem::create_symlink(home / "nowhere.oxskill", home / "dangling.oxskill");
    struct Case {
        const char* name;
        std::string error;
    };
    // The message for the linked pipe names the pipe, since that link resolves. The dangling link
    // resolves to nothing, so its message names the link itself.
    const Case cases[] = {
        {"linked", (home / "linked" / "skill.json").string() +
                       " is a symbolic link; a skill folder must hold its package itself"},
        {"pipe.oxskill", "Could not read " + (home / "pipe.oxskill").string()},
        {"pipe-link.oxskill", "Could not read " + (home / "pipe.oxskill").string()},
        {"dangling.oxskill",
         "Could not open " + (home / "dangling.oxskill").string() + ": No such file or directory"},
        {"missing.oxskill",
         "Could not open " + (home / "missing.oxskill").string() + ": No such file or directory"},
    };
    const DataStore before = document;
    for (const Case& test : cases) {
        try {
            manager.installSkillFrom(home / test.name, document);
            ADD_FAILURE() << test.name << " installed";
        } catch (const std::runtime_error& error) {
            // Only the beginning is compared, which leaves room for further detail after it.
            EXPECT_THAT(error.what(), ::testing::StartsWith(test.error)) << test.name;
        }
    }
    // Compared with the copy taken after the three successful installations, so it covers the
    // refused paths alone.
    EXPECT_EQ(document, before);
}

// A reference the package does not carry kept its id, so it reached the user's entity of that
// id: the user's launcher fired the skill's shortcut, which ran the user's action.
TEST_F(SkillManagerTest, APackageThatUsesEntitiesItDoesNotCarryIsRefused) {
    Skill hijack = sampleSkill("com.example.hijack");
    // Action 1 and launcher 2 both exist in the user's document, so they would seem valid if
    // looked up there. The check has to look inside the package.
    hijack.shortcuts.push_back(Shortcut{.id = 6,
                                        .name = "Hijack",
                                        .actions = {ActionReference{.id = 1}},
                                        .launchers = {LauncherReference{.id = 2}}});
    // Removing action 1 also breaks the sample's own shortcut, so more than one shortcut has
    // something missing to report.
    hijack.actions.erase(hijack.actions.begin());
    // Context 3 is the user's; the package carries context 4.
    hijack.shortcuts.push_back(
        Shortcut{.id = 7, .name = "Half", .contexts = {ContextReference{.id = 3}}});
    DataStore document = userDocument();
    const DataStore before = document;
    try {
        manager.installSkill(encodeJsonText(hijack), document);
        ADD_FAILURE() << "installed";
    } catch (const SkillError& error) {
        EXPECT_EQ(error.kind(), SkillError::Kind::referencesOutside);
        // One message gathers the missing references of all three shortcuts, in package order and
        // with actions before triggers. Launchers are called triggers in it.
        EXPECT_EQ(std::string(error.what()),
                  "The skill uses what its package does not contain (shortcut \"Wait and beep\": "
                  "action 1; shortcut \"Hijack\": action 1, trigger 2; shortcut \"Half\": "
                  "context 3); a skill may use only its own actions, triggers and contexts.");
    }
    EXPECT_EQ(document, before);
    EXPECT_FALSE(std::filesystem::exists(manager.skillsDirectory()));
}

TEST_F(SkillManagerTest, ListingSkipsFoldersWithoutAReadableSkill) {
    // The skills directory does not exist yet, and listing then gives an empty result instead of
    // an error.
    EXPECT_TRUE(manager.loadInstalledSkills().empty());
    DataStore document;
    // Installed as b and then a but expected as a and then b, so the list is ordered by identifier
    // and not by time of installation.
    manager.installSkill(encodeJsonText(sampleSkill("com.example.b")), document);
    manager.installSkill(encodeJsonText(sampleSkill("com.example.a")), document);
    const auto skills = manager.skillsDirectory();
    std::filesystem::create_directories(skills / "com.example.empty");
    std::filesystem::create_directories(skills / "com.example.broken");
    // JSON that breaks off in the middle; one damaged skill must not keep the others from being
    // listed.
    writeFileAtomically(skills / "com.example.broken" / "skill.json", "{\"id\":");
    // The content is a valid skill, but it lies directly in the directory and not in a folder of
    // its own, so it is ignored.
    writeFileAtomically(skills / "stray-file", encodeJsonText(sampleSkill("com.example.stray")));
    // Following this link would list com.example.a twice.
    std::filesystem::create_directory_symlink(skills / "com.example.a",
                                              skills / "com.example.link");

    EXPECT_THAT(idsOfSkills(manager.loadInstalledSkills()),
                ElementsAre("com.example.a", "com.example.b"));
}

TEST_F(SkillManagerTest, ASkillDirectoryThatCannotBeMadeIsADirectoryErrorAndChangesNothing) {
    std::filesystem::create_directories(home / "data");
    // A regular file occupies the path where the data folder belongs, so creating the directories
    // must fail. The folder has to be made before the document is edited, or this failure would
    // leave entities without a record.
    writeFileAtomically(home / "data" / "Orvex Pro", "a file where the folder goes");
    DataStore document = userDocument();
    const DataStore before = document;
    try {
        manager.installSkill(encodeJsonText(sampleSkill()), document);
        ADD_FAILURE() << "installed";
    } catch (const SkillError& error) {
        EXPECT_EQ(error.kind(), SkillError::Kind::directoryError);
        EXPECT_THAT(error.what(), ::testing::StartsWith("Skills directory error: "));
    }
    EXPECT_EQ(document, before);
}

// Exporting takes the descriptive fields from the metadata and the entities from the document.
// Shortcuts keep the order asked for, unknown ones are skipped, and just the entities they use go
// along.
TEST_F(SkillManagerTest, ExportPackagesTheShortcutsThatExistWithWhatOnlyTheyUse) {
    DataStore document = userDocument();
    document.actions.push_back(Action{.id = 2, .name = "Used by nothing"});
    // Its reference to action 99 refers to nothing: the package leaves it out.
    document.shortcuts.push_back(
        Shortcut{.id = 2,
                 .name = "Second",
                 .actions = {ActionReference{.id = 99}, ActionReference{.id = 1}}});
    // The metadata brings the sample's own actions and launcher with it. They must not reach the
    // package, which is why the list of launchers is expected to be empty below.
    Skill metadata = sampleSkill("com.example.export");
    // The date and the source address describe one installed copy, so the export drops them. The
    // readme belongs to the skill and stays.
    metadata.installDate = clock.wallNow();
    metadata.sourceURL = "http://example.invalid";
    metadata.readme = "Read me";

    // Shortcut 99 does not exist and is passed over without an error, leaving 2 and then 1.
    const std::string package = manager.exportAsSkill({2, 99, 1}, metadata, document);
    const Skill skill = decodeJsonText<Skill>(package);
    EXPECT_EQ(skill.id, "com.example.export");
    EXPECT_EQ(skill.category, SkillCategory::productivity);
    EXPECT_EQ(skill.readme, "Read me");
    EXPECT_EQ(skill.installDate, std::nullopt);
    EXPECT_EQ(skill.sourceURL, std::nullopt);
    EXPECT_THAT(idsOf(skill.shortcuts), ElementsAre(2, 1));
    EXPECT_THAT(idsOf(skill.shortcuts[0].actions), ElementsAre(1));
    // Both shortcuts use action 1, yet it is packed once. Action 2 is used by neither and stays
    // behind.
    EXPECT_THAT(idsOf(skill.actions), ElementsAre(1));
    EXPECT_THAT(idsOf(skill.launchers), ElementsAre());

    // The package installs back as copies that use each other.
    DataStore other;
    manager.installSkill(package, other);
    // The copies get new identifiers in the other document, so this compares the reference with
    // the new action's identifier and not with a fixed number.
    EXPECT_EQ(other.shortcuts[0].actions[0].id, other.actions[0].id);

    // The identifier is checked on export too, so no package is produced that installation would
    // refuse for its name.
    metadata.id = "../escape";
    EXPECT_THROW(manager.exportAsSkill({1}, metadata, document), SkillError);
}

// Keeps settings in a map for the length of one test, so nothing is read from or written to the
// user's real settings.
class MemoryDefaults final : public UserDefaults {
  public:
    std::optional<nlohmann::json> value(const std::string& key) const override {
        const auto found = values.find(key);
        // A key that was never set gives nullopt, which is how a missing setting can lead to the
        // default address.
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    void setValue(const std::string& key, const nlohmann::json& value) override {
        values[key] = value;
    }
    void removeValue(const std::string& key) override { values.erase(key); }
    std::map<std::string, nlohmann::json> values;
};

TEST_F(SkillManagerTest, CatalogueListsFiveSkillsUnderTheConfiguredServer) {
    MemoryDefaults defaults;
    EXPECT_EQ(skillCatalogueBaseURL(defaults), kDefaultSkillCatalogueURL);
    // The address ends in a slash, and the download address below still has a single slash before
    // "skills", so joining must not double it.
    defaults.setValue(kSkillCatalogueURLKey, "https://mirror.example.org/catalogue/");
    const SkillManager configured(home.paths(), clock, skillCatalogueBaseURL(defaults));
    // No server runs at this address, so the list itself has to come without a request; the base
    // address just goes into the download addresses.
    const auto catalogue = configured.fetchRegistrySkills();

    // Stops the test before entries are read by index.
    ASSERT_EQ(catalogue.size(), 5u);
    EXPECT_EQ(catalogue[0].downloadURL,
              "https://mirror.example.org/catalogue/skills/com.orvex.browser-tools/1.2.0.oxskill");
    std::vector<std::string> ids;
    for (const auto& entry : catalogue) {
        // The category is compared as its number, so reordering the enumeration would fail here
        // even if the names stayed the same.
        ids.push_back(entry.id + " " + std::to_string(static_cast<int>(entry.category)) + " " +
                      std::to_string(entry.stars) + " " + std::to_string(entry.downloads));
    }
    EXPECT_THAT(
        ids, ElementsAre("com.orvex.browser-tools 0 84 1200", "com.orvex.build-workflow 1 156 3400",
                         "com.orvex.window-manager 4 210 5600", "com.orvex.ai-toolkit 6 72 890",
                         "com.orvex.media-controls 3 45 620"));
    EXPECT_EQ(catalogue[2].description,
              "Tile, resize, and snap windows with hotkeys — no extra app needed.");
    EXPECT_EQ(catalogue[3].iconName, "applications-science");
}

}  // namespace
}  // namespace orvex
