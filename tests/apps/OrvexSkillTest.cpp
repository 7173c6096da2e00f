/*
 * Drives the orvex skill commands as real processes against a temporary home and checks what they
 * print and what they leave on disk. The fixture writes a document and a sample package, and its
 * helpers start and stop a daemon, so the same steps can run with the daemon changing its own
 * document or with the command changing the file. Because a daemon saves when it stops, tests stop
 * it before they read the document. Other tests cover refused packages, credentials, runs cut
 * short by an uninstall, and a catalogue served from a loopback server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/AtomicFile.h"
#include "model/DocumentCodec.h"
#include "skills/SkillFixtures.h"
#include "support/OrvexCommand.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using testing::CommandResult;
using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// One shortcut and one action with nextIDs at 2. The sample skill's shortcut therefore becomes 2
// and its two actions 2 and 3, which the tests check by number.
constexpr const char* kDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Hello", "actions": [{"id": 1}]}],
  "nextIDs": {"actions": 2, "shortcuts": 2}
})";

// What the sample skill's installation prints.
constexpr const char* kInstalled =
    "Installed \"Tools\" (com.example.tools 1.0.0): 1 shortcuts, 2 actions, 1 triggers, 1 contexts";

class OrvexSkillTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(documentFile().parent_path());
        writeFileAtomically(documentFile(), kDocument);
        // The package is encoded from the shared sample rather than written out by hand, so it
        // follows the model's own JSON form.
        writeFileAtomically(packageFile(), encodeJsonText(testing::sampleSkill()));
    }

    std::filesystem::path documentFile() const {
        return home_ / "data" / "Orvex2" / "DataStore.json";
    }
    // The data home has three sibling folders with similar names: "Orvex2" holds the document,
    // "OrvexPro" the secrets and preferences, and "Orvex Pro", with a space, the installed skills.
    std::filesystem::path skillsFolder() const { return home_ / "data" / "Orvex Pro" / "Skills"; }
    std::string packageFile() const { return (home_ / "tools.oxskill").string(); }
    nlohmann::json document() const { return nlohmann::json::parse(readFile(documentFile())); }

    CommandResult orvex(const std::vector<std::string>& arguments) const {
        return testing::runCommand(ORVEX_PATH, home_, arguments);
    }

    // Starts orvexd and returns once its engine has started, so that commands that follow find it.
    // A failing ASSERT leaves this method only; the calling test goes on.
    void startDaemon() {
        // The vector's type is spelled out because emplace is a template and cannot deduce a type
        // from a bare braced list.
        daemon_.emplace(ORVEXD_PATH, std::vector<std::string>{"--platform", "fake"},
                        environmentFor(home_));
        ASSERT_TRUE(daemon_->waitForStderrContaining("[Activity] Engine: Started"));
    }
    // Needs a daemon started by startDaemon, as it uses the optional without a check. After wait()
    // returns, the document has been saved and can be read; the reset leaves the fixture ready for
    // another start.
    void stopDaemon() {
        daemon_->sendSignal(SIGTERM);
        EXPECT_EQ(daemon_->wait(), 0);
        daemon_.reset();
    }

    // Every file of the data home with its contents.
    std::map<std::string, std::string> dataFiles() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_ / "data")) {
            // is_regular_file follows symbolic links, so links are excluded by a test of their
            // own. Otherwise a link's target would be recorded a second time under the link's
            // path.
            if (entry.is_regular_file() && !entry.is_symlink()) {
                files[entry.path().string()] = readFile(entry.path());
            }
        }
        return files;
    }

    // Installs the sample skill, lists it and uninstalls it; the document holds its entities
    // in between and the first shortcut alone afterwards. A second install in between is
    // refused: its copy would outlive the uninstall.
    void installListAndUninstall() {
        // Nothing here depends on who does the work: with a daemon started the commands go through
        // it, without one they change the file. The sample skill must not be installed yet, or
        // this first install is refused.
        CommandResult result = orvex({"skill", "install", packageFile()});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, kInstalled);
        result = orvex({"skill", "list"});
        EXPECT_EQ(result.out, "com.example.tools  1.0.0  Tools");
        result = orvex({"skill", "install", packageFile()});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err,
                  "orvex skill install: Skill 'com.example.tools' is already installed; uninstall "
                  "it first to install it again.");

        result = orvex({"skill", "uninstall", "com.example.tools"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out,
                  "Uninstalled com.example.tools: removed 1 shortcuts, 2 actions, 1 triggers, "
                  "1 contexts");
        // The skill's folder is named after its id, and has to go together with its entities.
        EXPECT_FALSE(std::filesystem::exists(skillsFolder() / "com.example.tools"));
        EXPECT_EQ(orvex({"skill", "list"}).out,
                  "No skills are installed; `orvex skill catalogue` lists some");
    }

    TemporaryHome home_;
    // Declared after the home, so it is destroyed first when a test ends early with the daemon
    // still held here.
    std::optional<PipedProcess> daemon_;
};

TEST_F(OrvexSkillTest, WithoutADaemonTheDocumentFileTakesTheSkillAndGivesItBack) {
    // The user's own link to the package is followed.
    std::filesystem::create_symlink(packageFile(), home_ / "link.oxskill");
    CommandResult result = orvex({"skill", "install", (home_ / "link.oxskill").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.err.find("Saved " + documentFile().string() + " (no orvexd"),
              std::string::npos)
        << result.err;
    // Fresh identifiers after the document's, with the shortcut's references following its
    // entities.
    nlohmann::json saved = document();
    ASSERT_EQ(saved["shortcuts"].size(), 2u);
    EXPECT_EQ(saved["shortcuts"][1]["id"], 2);
    // The package's two actions became 2 and 3, since 1 was taken. The shortcut must point at
    // those numbers, or it would run the user's own action 1.
    EXPECT_EQ(saved["shortcuts"][1]["actions"][0]["id"], 2);
    EXPECT_EQ(saved["shortcuts"][1]["actions"][1]["id"], 3);
    EXPECT_EQ(saved["actions"].size(), 3u);
    // Clears the way for the helper below, whose first install would otherwise be refused as a
    // second one.
    ASSERT_EQ(orvex({"skill", "uninstall", "com.example.tools"}).status, 0);

    installListAndUninstall();
    saved = document();
    ASSERT_EQ(saved["shortcuts"].size(), 1u);
    EXPECT_EQ(saved["shortcuts"][0]["name"], "Hello");
    EXPECT_EQ(saved["actions"].size(), 1u);
    // On a non-const JSON object, indexing a missing key adds null, whose size is 0. The check
    // therefore holds whether the list is empty or left out of the file.
    EXPECT_EQ(saved["launchers"].size(), 0u);
    EXPECT_EQ(saved["contexts"].size(), 0u);
}

TEST_F(OrvexSkillTest, ARunningDaemonInstallsUninstallsAndExportsInItsDocument) {
    startDaemon();
    installListAndUninstall();

    // A package of the daemon's own shortcut goes back in as a second copy.
    const std::string exported = (home_ / "hello.oxskill").string();
    // The lower-case name finds "Hello", --name replaces the package's title, and the version,
    // which is not given, comes out as 1.0.0.
    CommandResult result = orvex({"skill", "export", "hello", "--id", "com.example.hello", "--name",
                                  "Hi", "--to", exported});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json package = nlohmann::json::parse(readFile(exported));
    EXPECT_EQ(package["id"], "com.example.hello");
    EXPECT_EQ(package["name"], "Hi");
    EXPECT_EQ(package["version"], "1.0.0");
    ASSERT_EQ(package["shortcuts"].size(), 1u);
    EXPECT_EQ(package["actions"].size(), 1u);
    // One of the two names exists. The export is still refused as a whole, instead of writing a
    // package with the half it found.
    result = orvex({"skill", "export", "Hello", "Nobody", "--id", "com.example.x", "--to",
                    (home_ / "none.oxskill").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no shortcut is named 'Nobody'"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(home_ / "none.oxskill"));

    // The daemon already has this shortcut. Installing the package adds a copy with identifiers of
    // its own and does not merge the two.
    result = orvex({"skill", "install", exported});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Installed \"Hi\" (com.example.hello 1.0.0): 1 shortcuts, 1 actions, 0 "
              "triggers, 0 contexts");
    // The assertions below read the file, and the daemon's document reaches it as the daemon
    // stops.
    stopDaemon();

    // The daemon saved its document: the sample skill is gone and the exported copy stays, under
    // identifiers the sample skill's installation never handed out again.
    const nlohmann::json saved = document();
    ASSERT_EQ(saved["shortcuts"].size(), 2u);
    EXPECT_EQ(saved["shortcuts"][1]["name"], "Hello");
    // The sample skill took shortcut 2 and actions 2 and 3. Its uninstall does not give the
    // numbers back, so the copy gets shortcut 3 and action 4, although the document again held one
    // of each when it arrived.
    EXPECT_EQ(saved["shortcuts"][1]["id"], 3);
    EXPECT_EQ(saved["shortcuts"][1]["actions"][0]["id"], 4);
    EXPECT_EQ(saved["actions"].size(), 2u);
}

// Bad packages and unknown ids fail with the skill manager's own message and status 1, and
// leave every file of the data home as it was, with a daemon and without.
TEST_F(OrvexSkillTest, RefusalsChangeNothing) {
    writeFileAtomically(home_ / "garbage.oxskill", "not a skill");
    // Encoding the sample and parsing it back gives a JSON tree that can be bent into forms the
    // Skill type might not express.
    nlohmann::json escaping = nlohmann::json::parse(encodeJsonText(testing::sampleSkill()));
    // An id also names the skill's folder, so one that climbs out of the skills folder has to be
    // refused before anything is written.
    escaping["id"] = "../../outside";
    writeFileAtomically(home_ / "escaping.oxskill", escaping.dump());
    // A shortcut that would run the user's action 1 from the user's trigger 1.
    nlohmann::json hijack = nlohmann::json::parse(encodeJsonText(testing::sampleSkill()));
    hijack["shortcuts"][0]["actions"] = {{{"id", 1}}};
    hijack["shortcuts"][0]["launchers"] = {{{"id", 1}}};
    hijack["shortcuts"][0]["contexts"] = nlohmann::json::array();
    // With its own lists emptied, the package defines neither number, so action 1 and trigger 1
    // could refer only to what the user already has.
    hijack["actions"] = hijack["launchers"] = hijack["contexts"] = nlohmann::json::array();
    writeFileAtomically(home_ / "hijack.oxskill", hijack.dump());
    // The arguments leave out the leading "skill", which the loop adds. The error is a part of the
    // expected message, not the whole of it.
    struct Case {
        std::vector<std::string> arguments;
        std::string error;
    };
    const std::string invalid = "The .oxskill file does not contain a valid skill.";
    // An install argument that is no package file is looked up as a catalogue id, which gives the
    // fourth case its message. An uninstall id with a path in it gets the same answer as a plain
    // unknown id.
    const Case cases[] = {
        {{"install", (home_ / "garbage.oxskill").string()},
         (home_ / "garbage.oxskill").string() + ": " + invalid + " (not valid JSON"},
        {{"install", (home_ / "escaping.oxskill").string()},
         (home_ / "escaping.oxskill").string() + ": " + invalid},
        {{"install", (home_ / "hijack.oxskill").string()},
         (home_ / "hijack.oxskill").string() +
             ": The skill uses what its package does not contain (shortcut \"Wait and beep\": "
             "action 1, trigger 1); a skill may use only its own actions, triggers and "
             "contexts."},
        {{"install", "com.example.nowhere"}, "the catalogue offers no skill with that id"},
        {{"uninstall", "com.example.tools"}, "Skill 'com.example.tools' is not installed."},
        {{"uninstall", "../Orvex2"}, "Skill '../Orvex2' is not installed."},
    };
    // The round without a daemon comes first, because the daemon started in the second round stays
    // up until after the loop.
    for (const bool withDaemon : {false, true}) {
        if (withDaemon) {
            startDaemon();
        }
        // Taken after the daemon has started, so that whatever it writes while starting belongs to
        // the state before and is not blamed on a refused command.
        const auto before = dataFiles();
        for (const Case& test : cases) {
            std::vector<std::string> arguments = test.arguments;
            // Once "skill" is in front, index 1 is the subcommand and index 2 the path or id,
            // which the checks below rely on.
            arguments.insert(arguments.begin(), "skill");
            const CommandResult result = orvex(arguments);
            EXPECT_EQ(result.status, 1) << arguments[2];
            EXPECT_NE(result.err.find("orvex skill " + arguments[1] + ": "), std::string::npos);
            EXPECT_NE(result.err.find(test.error), std::string::npos)
                << "with daemon: " << withDaemon << "\n"
                << result.err;
        }
        // Both sides map paths to contents, so a file added, removed or changed by one of the
        // cases makes them differ.
        EXPECT_EQ(dataFiles(), before) << "with daemon: " << withDaemon;
    }
    stopDaemon();
}

// The installed skill's folder kept the package's credentials in plain text beside the
// document's markers. Now only the secret store holds them, and only until the uninstall.
TEST_F(OrvexSkillTest, APackagesCredentialsAreKeptInTheSecretStoreAlone) {
    nlohmann::json keys =
        nlohmann::json::parse(encodeJsonText(testing::sampleSkill("com.example.keys")));
    // The two actions keep their secrets under different parameter names, "credential" and
    // "apiKey", so both have to be recognised and moved out.
    keys["actions"][0]["pluginClass"] = "WebAPIAction";
    keys["actions"][0]["params"] = {{"url", "https://api.example.com/v1"},
                                    {"credential", "web-credential-7Yx2"}};
    keys["actions"][1]["pluginClass"] = "AIAction";
    keys["actions"][1]["params"] = {{"apiKey", "ai-key-Qz93"}};
    // The package lies inside the home but outside its data folder. It holds both secrets in plain
    // text, so the search below has to skip this one path.
    const auto package = home_ / "incoming" / "keys.oxskill";
    std::filesystem::create_directories(package.parent_path());
    writeFileAtomically(package, keys.dump());
    const std::string secretStore = (home_ / "data" / "OrvexPro" / "secrets.json").string();
    // The files of the home, the package aside, that hold `secret`.
    const auto filesHolding = [&](const std::string& secret) {
        std::vector<std::string> holders;
        // Walks the whole home and not just the data folder, so a copy left in another place below
        // the root is found too.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.root())) {
            if (entry.is_regular_file() && entry.path() != package &&
                readFile(entry.path()).find(secret) != std::string::npos) {
                holders.push_back(entry.path().string());
            }
        }
        return holders;
    };

    // Both rounds use one home. The second can install the same id because the first ends with its
    // uninstall.
    for (const bool withDaemon : {false, true}) {
        SCOPED_TRACE(withDaemon ? "with a daemon" : "without a daemon");
        // Runs one command, with a daemon started and stopped around it in the second round. By
        // the time it returns, the document is on disk and the files can be searched.
        const auto change = [&](const std::vector<std::string>& arguments) {
            if (withDaemon) {
                startDaemon();
            }
            const CommandResult result = orvex(arguments);
            EXPECT_EQ(result.status, 0) << result.err;
            // The daemon saves its document as it stops.
            if (withDaemon) {
                stopDaemon();
            }
        };
        change({"skill", "install", package.string()});
        for (const char* secret : {"web-credential-7Yx2", "ai-key-Qz93"}) {
            // Exactly one holder is allowed: no match means the secret was lost, and a second one
            // means a plain copy was left behind.
            EXPECT_THAT(filesHolding(secret), ::testing::ElementsAre(secretStore)) << secret;
        }
        change({"skill", "uninstall", "com.example.keys"});
        for (const char* secret : {"web-credential-7Yx2", "ai-key-Qz93"}) {
            EXPECT_THAT(filesHolding(secret), ::testing::IsEmpty()) << secret;
        }
    }
}

// A run keeps the steps it started with: the skill's shortcut repeating until stopped went on
// after its uninstall, a removed step still running.
TEST_F(OrvexSkillTest, UninstallStopsTheRunsOfTheShortcutsItRemoves) {
    nlohmann::json forever =
        nlohmann::json::parse(encodeJsonText(testing::sampleSkill("com.example.forever")));
    forever["actions"] = {{{"id", 1},
                           {"name", "Tick"},
                           {"pluginClass", "PauseShortcut"},
                           {"params", {{"actionType", 0}, {"seconds", 0.05}}}}};
    // Each tick is reported, so that the daemon's log shows the run under way.
    forever["shortcuts"] = {{{"id", 5},
                             {"name", "Forever"},
                             {"repeatCount", 0},
                             {"repeatPause", 0.05},
                             {"actions", {{{"id", 1}, {"completion", {{"onSuccess", 1}}}}}}}};
    // With no triggers or contexts in the package, the shortcut runs only when the test asks for
    // it, and the uninstall message counts 0 of both.
    forever["launchers"] = forever["contexts"] = nlohmann::json::array();
    writeFileAtomically(home_ / "forever.oxskill", forever.dump());
    startDaemon();
    ASSERT_EQ(orvex({"skill", "install", (home_ / "forever.oxskill").string()}).status, 0);

    // Kept as a process of its own, because this run has no end by itself and the command reports
    // only once something stops it.
    PipedProcess run(ORVEX_PATH, {"run", "Forever"}, environmentFor(home_));
    run.closeStdin();
    // Waits until a tick has completed, so a run is certain to exist when the uninstall comes.
    // Without this the message might not count "stopped 1 run".
    ASSERT_TRUE(daemon_->waitForStderrContaining("Forever: Completed: Tick"));
    const CommandResult result = orvex({"skill", "uninstall", "com.example.forever"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out,
              "Uninstalled com.example.forever: removed 1 shortcuts, 1 actions, 0 triggers, 0 "
              "contexts; stopped 1 run");
    // The limit of 20 seconds turns a run that was not stopped into a failed assertion instead of
    // a test that hangs.
    const auto ended = run.readStderrLine(std::chrono::seconds(20));
    ASSERT_TRUE(ended) << "the run went on after the uninstall";
    EXPECT_TRUE(ended->starts_with("orvex run: \"Forever\" was stopped")) << *ended;
    // A run that was stopped counts as a failure for the command that started it.
    EXPECT_EQ(run.wait(), 1);
    stopDaemon();
}

TEST_F(OrvexSkillTest, TheCatalogueComesFromTheServerThePreferencesName) {
    testing::LoopbackHttpServer server;
    // The id and version are ones the catalogue lists, as install finds the package by id and asks
    // the server for that version.
    Skill offered = testing::sampleSkill("com.orvex.ai-toolkit");
    offered.version = "0.9.0";
    // The second action becomes one that runs a command, which is what brings the warning about
    // the author's code into the install output.
    offered.actions[1].name = "Shell";
    offered.actions[1].pluginClass = "CommandShortcut";
    // The encoded package is moved into the lambda's own capture and returned for whatever path is
    // asked; the path itself is checked below.
    server.setResponder([package = encodeJsonText(offered)](const auto&) {
        return testing::LoopbackHttpServer::Answer{.body = package};
    });
    std::filesystem::create_directories(home_ / "data" / "OrvexPro");
    // Has to be in place before the command starts. The URL is the server's root, to which install
    // adds "/skills/", the id, the version and ".oxskill".
    writeFileAtomically(home_ / "data" / "OrvexPro" / "preferences.json",
                        nlohmann::json{{"skillCatalogueURL", server.url("")}}.dump());

    const CommandResult result = orvex({"skill", "install", "com.orvex.ai-toolkit"});
    ASSERT_EQ(result.status, 0) << result.err;
    // Nothing of it ran, but the user hears what will run code once its shortcut runs.
    EXPECT_EQ(result.out,
              "Installed \"Tools\" (com.orvex.ai-toolkit 0.9.0): 1 shortcuts, 2 actions, 1 "
              "triggers, 1 contexts\nThese actions run code of the package's author:\n  Shell "
              "(CommandShortcut)");
    // The whole list is compared, so a second request during the install would fail this as much
    // as a wrong path would.
    EXPECT_EQ(server.requestLines(),
              std::vector<std::string>{"GET /skills/com.orvex.ai-toolkit/0.9.0.oxskill HTTP/1.1"});
    EXPECT_EQ(document()["shortcuts"].size(), 2u);
    const std::string catalogue = orvex({"skill", "catalogue"}).out;
    EXPECT_NE(
        catalogue.find("com.orvex.ai-toolkit  0.9.0  AI Toolkit: Prompt templates, "
                       "clipboard-to-LLM pipelines, and transcription shortcuts. (installed)"),
        std::string::npos)
        << catalogue;
    // The server hands out one package, but the listing also has entries that were not installed.
    EXPECT_NE(catalogue.find("com.orvex.media-controls  1.1.0  Media Controls: "),
              std::string::npos);
}

}  // namespace
}  // namespace orvex
