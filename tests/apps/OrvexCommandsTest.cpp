#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "control/ControlSocketClient.h"
#include "control/ControlSocketServer.h"
#include "model/DocumentCodec.h"
#include "platform/linux/FileSecretStore.h"
#include "secrets/OrvexKeychain.h"
#include "skills/SkillFixtures.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using testing::CommandResult;
using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// Two shortcuts, one that succeeds (a pause of no time) and one whose step has no plug-in, and
// one daily launcher.
constexpr const char* kDocument = R"({
  "actions": [
    {"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
     "params": {"actionType": 0, "seconds": 0}},
    {"id": 2, "name": "Gone", "pluginClass": "NoSuchShortcut"}],
  "shortcuts": [
    {"id": 1, "name": "Hello", "actions": [{"id": 1}], "launchers": [{"id": 1, "isEnabled": true}]},
    {"id": 2, "name": "Broken", "actions": [{"id": 2}]}],
  "launchers": [{"id": 1, "name": "Morning", "trigger": {"type": "date", "kind": 0, "time": "9:00"}}],
  "nextIDs": {"actions": 3, "shortcuts": 3, "launchers": 2}
})";

// The home is a parameter because some tests use a second home beside the fixture's own.
std::filesystem::path documentFile(const TemporaryHome& home) {
    return home / "data" / "Orvex2" / "DataStore.json";
}

void writeDocument(const TemporaryHome& home, const std::string& contents) {
    std::filesystem::create_directories(documentFile(home).parent_path());
    writeFileAtomically(documentFile(home), contents);
}

// The document with only the shortcut named "Hello", renamed, and its action.
std::string documentWithOneShortcut(const std::string& name) {
    nlohmann::json document = nlohmann::json::parse(kDocument);
    // Index 1 is "Broken" and then its action "Gone". Both go, so no reference is left dangling,
    // and the check tests can use the result as a document without problems. The launcher
    // "Morning" stays.
    document["shortcuts"].erase(1);
    document["actions"].erase(1);
    document["shortcuts"][0]["name"] = name;
    return document.dump();
}

// A program in the home and its desktop entry in the home's data folder, where the session finds
// the user's own entries. Returns the program's path.
std::string installApplication(const TemporaryHome& home, const std::string& id,
                               const std::string& program) {
    const std::filesystem::path file = home / "bin" / program;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // permissions are set.
    std::ofstream(file) << "#!/bin/sh\n";
    // Without the execute permission the file would not be a program that a lookup can find.
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    std::filesystem::create_directories(home / "data" / "applications");
    // The entry's name is the id and its Exec line holds the full path. The two differ, so a test
    // can look the application up by either one.
    std::ofstream(home / "data" / "applications" / (id + ".desktop"))
        << "[Desktop Entry]\nType=Application\nName=" << id << "\nExec=" << file.string()
        << " %U\n";
    return file.string();
}

CommandResult orvex(const TemporaryHome& home, const std::vector<std::string>& arguments) {
    return testing::runCommand(ORVEX_PATH, home, arguments);
}

// For commands that must succeed: it also expects status 0. A caller that expects a failure parses
// the output itself, and output that is not JSON throws and fails the test.
nlohmann::json jsonOf(const CommandResult& result) {
    EXPECT_EQ(result.status, 0) << result.err;
    return nlohmann::json::parse(result.out);
}

class OrvexCommandsTest : public ::testing::Test {
  protected:
    // The platform option is put in front of the test's own arguments, so a daemon started here
    // runs on the simulated desktop and needs no display.
    void startDaemon(std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--platform", "fake"});
        daemon_.emplace(ORVEXD_PATH, arguments, environmentFor(home_));
        ASSERT_TRUE(daemon_->waitForStderrContaining("[Activity] Engine: Started"));
    }
    // Two tests call this after asking the daemon to stop through its socket. It may be ending
    // already when the signal is sent, and its exit status has to be 0 in that case too.
    void stopDaemon() {
        daemon_->sendSignal(SIGTERM);
        EXPECT_EQ(daemon_->wait(), 0);
    }

    // Declared before the daemon and therefore destroyed after it, so the folder outlives the
    // process object.
    TemporaryHome home_;
    std::optional<PipedProcess> daemon_;
};

TEST_F(OrvexCommandsTest, StatusReportsTheEngineDocumentSocketsAndStores) {
    writeDocument(home_, kDocument);
    startDaemon();

    const nlohmann::json status = jsonOf(orvex(home_, {"status", "--json"}));
    EXPECT_EQ(status["engine"], "running");
    EXPECT_EQ(status["version"], ORVEX_VERSION);
    // The process id ties the answer to the daemon started here and not to another one on the
    // machine.
    EXPECT_EQ(status["pid"], daemon_->pid());
    EXPECT_EQ(status["secretStore"], "file");
    EXPECT_EQ(status["sockets"]["control"],
              ControlSocketServer::defaultPath(home_.paths()).string());
    EXPECT_EQ(status["document"]["folder"], documentFile(home_).parent_path().string());
    EXPECT_EQ(status["document"]["shortcuts"], 2);
    EXPECT_EQ(status["document"]["launchers"], 1);
    EXPECT_NE(status["platform"].get<std::string>().find("simulated desktop"), std::string::npos);
    // `status` is const, and operator[] on a const object must not be used with a key that is
    // missing. value() gives a default instead, so an absent entry shows up as a failed
    // comparison.
    EXPECT_EQ(status.value("hotkeys", nlohmann::json()), nlohmann::json({{"active", true}}));
    const nlohmann::json services = status.value("services", nlohmann::json::array());
    // An ASSERT and not an EXPECT, since services[0] below may not be read from an empty array.
    ASSERT_FALSE(services.empty()) << status.dump();
    EXPECT_EQ(services[0],
              nlohmann::json(
                  {{"service", "desktop"}, {"mechanism", "simulated"}, {"state", "available"}}));

    const CommandResult text = orvex(home_, {"status"});
    EXPECT_EQ(text.status, 0);
    EXPECT_NE(text.out.find("Engine: running\nHotkeys: active\nPlatform: Running on the simulated "
                            "desktop (platform \"fake\"): no real keyboard, screen or application "
                            "is used\nDocument: "),
              std::string::npos)
        << text.out;
    // The text form counts in singular and plural: two shortcuts, but "1 launcher".
    EXPECT_NE(text.out.find("(2 shortcuts, 1 launcher, "), std::string::npos) << text.out;
    stopDaemon();
}

TEST_F(OrvexCommandsTest, ShortcutsListTheirLaunchers) {
    writeDocument(home_, kDocument);
    startDaemon();
    const nlohmann::json list = jsonOf(orvex(home_, {"shortcuts", "--json"}));
    ASSERT_EQ(list["shortcuts"].size(), 2u);
    EXPECT_EQ(list["shortcuts"][0]["name"], "Hello");
    EXPECT_EQ(list["shortcuts"][0]["launchers"][0]["name"], "Morning");
    EXPECT_EQ(list["shortcuts"][0]["launchers"][0]["kind"], "date");
    // A shortcut without launchers still carries the key, with an empty array.
    EXPECT_EQ(list["shortcuts"][1]["launchers"].size(), 0u);

    const CommandResult text = orvex(home_, {"shortcuts"});
    // The text gives the same facts as the JSON: a shortcut's launchers are indented below it, and
    // "Broken" has no such line.
    EXPECT_EQ(text.out, "1  Hello\n    launcher 1: date \"Morning\"\n2  Broken");
    stopDaemon();
}

TEST_F(OrvexCommandsTest, RunWaitsForTheOutcomeAndExitsWithItsStatus) {
    writeDocument(home_, kDocument);
    startDaemon();
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string errStart;
    };
    // Status 0 means the shortcut ran, 1 that it failed or was not found, and 2 that the command
    // line was incomplete. "hello" finds "Hello", so names are matched without regard to case.
    // "Broken" is found and started, and fails because no plug-in has the name of its action.
    const Case cases[] = {
        {{"run", "hello"}, 0, "Ran \"Hello\"", ""},
        {{"run", "--id", "1"}, 0, "Ran \"Hello\"", ""},
        {{"run", "Broken"}, 1, "", "orvex run: \"Broken\" failed: "},
        {{"run", "Nobody"},
         1,
         "",
         "orvex run: no shortcut named \"Nobody\"; `orvex shortcuts` lists them"},
        {{"run", "--id", "9"}, 1, "", "orvex run: no shortcut with id 9"},
        {{"run"}, 2, "", "orvex run: name a shortcut, or give --id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        const CommandResult result = orvex(home_, c.arguments);
        EXPECT_EQ(result.status, c.status) << result.err;
        EXPECT_EQ(result.out, c.out);
        // Only the beginning is compared, as the rest of a failure's text comes from the engine.
        // An empty errStart fits whatever was written.
        EXPECT_TRUE(result.err.starts_with(c.errStart)) << result.err;
    }
    // With --json the outcome goes to stdout for a failed run as well. jsonOf() cannot be used
    // here, because it expects status 0.
    const nlohmann::json outcome =
        nlohmann::json::parse(orvex(home_, {"run", "Broken", "--json"}).out);
    EXPECT_EQ(outcome["succeeded"], false);
    EXPECT_TRUE(outcome["error"].is_string());
    stopDaemon();
}

TEST_F(OrvexCommandsTest, LogPrintsTheNewestEntriesAndFollowsNewOnes) {
    writeDocument(home_, kDocument);
    startDaemon();
    ASSERT_EQ(orvex(home_, {"run", "Hello"}).status, 0);
    const CommandResult last = orvex(home_, {"log", "-n", "1", "--json"});
    ASSERT_EQ(last.status, 0) << last.err;
    // Output without a line break is a single entry, which is what -n 1 asks for.
    ASSERT_EQ(last.out.find('\n'), std::string::npos) << last.out;
    EXPECT_EQ(nlohmann::json::parse(last.out)["name"], "Hello");

    // The follower prints the newest entry once it has asked the daemon; from then on every new
    // entry is its to print, so the run that follows cannot slip in before it looks.
    PipedProcess follower(ORVEX_PATH, {"log", "-f", "-n", "1"}, environmentFor(home_));
    // This read is the synchronisation point: the run below must not start before the follower has
    // printed its first entry.
    ASSERT_TRUE(follower.readStdoutLine());
    ASSERT_EQ(orvex(home_, {"run", "Broken"}).status, 1);
    std::optional<std::string> line;
    // Other entries may come before the one that is wanted, so lines are skipped until it appears.
    // The loop also ends when the follower's output closes, and the ASSERT below then fails
    // because `line` is empty.
    do {
        line = follower.readStdoutLine();
    } while (line && line->find("Broken: ") == std::string::npos);
    ASSERT_TRUE(line);
    // The follower goes on until it is told to stop. Its exit status is not checked, as it ends by
    // a signal.
    follower.sendSignal(SIGTERM);
    follower.wait();
    stopDaemon();
}

TEST_F(OrvexCommandsTest, ReloadAndHangupReadTheDocumentAgain) {
    writeDocument(home_, kDocument);
    startDaemon();

    // The daemon started with two shortcuts, so the count of 1 in the answer shows that it read
    // the new file.
    writeDocument(home_, documentWithOneShortcut("Renamed"));
    const CommandResult reload = orvex(home_, {"reload"});
    EXPECT_EQ(reload.status, 0) << reload.err;
    EXPECT_EQ(reload.out, "Reloaded: 1 shortcuts, 1 launchers");

    // A document that does not decode is set aside, and the daemon keeps the one it had: the
    // command says so and fails.
    writeDocument(home_, R"({"shortcuts": [{"id": "one"}]})");
    const CommandResult broken = orvex(home_, {"reload"});
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.out, "");
    EXPECT_TRUE(broken.err.starts_with("orvex reload: the document was not read again: " +
                                       documentFile(home_).string() + " does not decode ("))
        << broken.err;
    EXPECT_NE(broken.err.find("orvexd keeps the document it had (1 shortcuts, 1 launchers)"),
              std::string::npos)
        << broken.err;
    // Setting the document aside takes it away from its usual place, so the next reload finds no
    // file. That is not a failure: the command ends with status 0 and says that the daemon keeps
    // what it has.
    EXPECT_FALSE(std::filesystem::exists(documentFile(home_)));
    // The daemon still serves the renamed single shortcut, neither the unreadable document nor an
    // empty one.
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 1);
    const CommandResult nothing = orvex(home_, {"reload"});
    EXPECT_EQ(nothing.status, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "Nothing to read: there is no document in " +
                               documentFile(home_).parent_path().string() +
                               "; orvexd keeps the one it has (1 shortcuts, 1 launchers)");

    writeDocument(home_, kDocument);
    daemon_->sendSignal(SIGHUP);
    // A signal brings no answer, unlike the reload command, so the log line is the sign that the
    // new document is in place before the status is asked for.
    ASSERT_TRUE(daemon_->waitForStderrContaining("Read the document again on SIGHUP"));
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 2);
    stopDaemon();
}

TEST_F(OrvexCommandsTest, DaemonOnAnotherDataHomeIsFoundThroughTheOption) {
    const std::string elsewhere = (home_ / "elsewhere").string();
    // The daemon lives in a data folder of its own inside the same home, so its socket is not at
    // the place where a command looks by default.
    startDaemon({"--data-home", elsewhere});
    for (const char* command : {"status", "shortcuts", "log", "reload"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(orvex(home_, {command, "--data-home", elsewhere}).status, 0);
        // The same command without the option looks in the home's default data folder and must
        // report that no daemon is there, not reach the other one.
        const CommandResult absent = orvex(home_, {command});
        EXPECT_EQ(absent.status, 1);
        EXPECT_TRUE(absent.err.starts_with(std::string("orvex ") + command +
                                           ": no Orvex daemon is running"))
            << absent.err;
    }
    // The stop request reaches the daemon through the option as well; stopDaemon() then collects
    // its exit status.
    EXPECT_EQ(orvex(home_, {"stop", "--data-home", elsewhere}).status, 0);
    stopDaemon();
}

TEST_F(OrvexCommandsTest, FirstLinesNameTheDocumentOrWhereToPutOne) {
    // The first daemon runs without a document. The document is written after it has ended, so the
    // second daemon finds it when it starts.
    startDaemon();
    stopDaemon();
    writeDocument(home_, kDocument);
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home_));
    EXPECT_TRUE(daemon.waitForStderrContaining("Document: " + documentFile(home_).string() +
                                               " (2 shortcuts, 1 launchers)"));
    EXPECT_TRUE(daemon.waitForStderrContaining(
        "Debug log: " + (home_ / "state" / "Logs" / "OrvexPro" / "orvex_debug.log").string()));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);

    // A second home without a document, since the fixture's home has one by now.
    TemporaryHome empty;
    PipedProcess fresh(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(empty));
    const auto line = fresh.waitForStderrContaining("No document yet: write one at ");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(documentFile(empty).string()), std::string::npos) << *line;
    fresh.sendSignal(SIGTERM);
    EXPECT_EQ(fresh.wait(), 0);
}

TEST_F(OrvexCommandsTest, InitWritesTheStarterDocumentOnceWithOrWithoutADaemon) {
    // Without a daemon the file itself is written, and a second init changes nothing.
    TemporaryHome offline;
    const CommandResult first = orvex(offline, {"init"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Wrote the starter document to " + documentFile(offline).string()),
              std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("orvex run Greeting"), std::string::npos) << first.out;
    // Kept to compare byte for byte after the refused second init, which must leave the file as it
    // was.
    const std::string written = readFile(documentFile(offline));
    EXPECT_EQ(nlohmann::json::parse(written)["shortcuts"].size(), 3u);
    const CommandResult again = orvex(offline, {"init"});
    EXPECT_EQ(again.status, 1);
    EXPECT_NE(again.err.find("there is already a document at " + documentFile(offline).string() +
                             "; nothing was written"),
              std::string::npos)
        << again.err;
    EXPECT_EQ(readFile(documentFile(offline)), written);

    // A daemon without a document reads the new one at once; one with a document keeps it.
    startDaemon();
    const CommandResult served = orvex(home_, {"init"});
    ASSERT_EQ(served.status, 0) << served.err;
    // The daemon started with no document, so these counts can only come from the file that init
    // has just had written.
    EXPECT_NE(served.out.find("orvexd read it: 3 shortcuts, 3 launchers"), std::string::npos)
        << served.out;
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 3);
    const std::string servedDocument = readFile(documentFile(home_));
    // The refusal holds with a daemon too, and the file is compared again to show that nothing was
    // written.
    EXPECT_EQ(orvex(home_, {"init"}).status, 1);
    EXPECT_EQ(readFile(documentFile(home_)), servedDocument);
    stopDaemon();
}

TEST_F(OrvexCommandsTest, VersionsUnknownCommandsAndVersionedRequests) {
    EXPECT_EQ(orvex(home_, {"--version"}).out, std::string("orvex ") + ORVEX_VERSION);
    EXPECT_EQ(testing::runCommand(ORVEXD_PATH, home_, {"--version"}).out,
              std::string("orvexd ") + ORVEX_VERSION);
    // A mistyped command is a usage error, so the status is 2 and not the 1 of a command that
    // failed.
    const CommandResult unknown = orvex(home_, {"simulat"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_EQ(unknown.err, "orvex: unknown command 'simulat'; `orvex --help` lists them");

    startDaemon();
    const auto socket = ControlSocketServer::defaultPath(home_.paths());
    struct Case {
        std::string request;
        std::string answer;
    };
    // The cases run in this order against one daemon. The bare word "stop" ends it and so has to
    // come last. The first answer uses the raw string delimiter j because its text contains a
    // closing parenthesis followed by a quote, which would end a plain raw string. The answers are
    // compared as exact text, with their keys in alphabetical order.
    const Case cases[] = {
        {R"({"v":2,"request":"status"})",
         R"j({"error":"unsupported protocol version (this daemon speaks version 1)","ok":false,"v":1})j"},
        {R"({"v":1})", R"({"error":"the request has no \"request\" name","ok":false,"v":1})"},
        {R"({"v":1,"request":"dance"})", R"({"error":"unknown request 'dance'","ok":false,"v":1})"},
        {R"({"v":1,)", R"({"error":"the request is not a JSON object","ok":false,"v":1})"},
        {"stop", "ok"},
    };
    for (const Case& c : cases) {
        // The requests go straight to the socket, because the `orvex` program would not send
        // malformed ones.
        EXPECT_EQ(ControlSocketClient::request(socket, c.request), c.answer);
    }
    stopDaemon();
}

TEST_F(OrvexCommandsTest, CheckReportsEveryProblemWithItsPath) {
    // Two faults that stop decoding: a name that is a number, at shortcuts[1], and a launcher
    // without its trigger.
    nlohmann::json broken = nlohmann::json::parse(documentWithOneShortcut("Hello"));
    broken["shortcuts"].push_back({{"id", 2}, {"name", 5}});
    broken["launchers"][0].erase("trigger");
    // This document decodes, but parts of it cannot work: launcher 7 and context 3 do not exist,
    // the time is no time, and the action "Gone" has no plug-in. That makes four warnings and no
    // error.
    nlohmann::json unreachable = nlohmann::json::parse(kDocument);
    unreachable["shortcuts"][0]["launchers"].push_back({{"id", 7}, {"isEnabled", true}});
    // The outer braces make an array and the inner ones its single object, so the reference lies
    // at contexts[0]. With one pair less it would be an object where a list is expected.
    unreachable["shortcuts"][1]["contexts"] = {{{"id", 3}, {"isEnabled", true}}};
    unreachable["launchers"][0]["trigger"]["time"] = "half past nine";
    // Export bundles: references may point outside a bundle, into the document it joins.
    nlohmann::json bundle = nlohmann::json::parse(documentWithOneShortcut("Hello"));
    // From here on the document is turned into an export bundle: it has no nextIDs, and the update
    // below adds the version, the date and empty lists. Its reference to context 3 finds nothing
    // inside the bundle and still must bring no warning.
    bundle.erase("nextIDs");
    bundle["shortcuts"][0]["contexts"] = {{{"id", 3}, {"isEnabled", true}}};
    bundle.update({{"version", 3},
                   {"exportDate", "2026-12-13T12:00:00Z"},
                   {"contexts", nlohmann::json::array()},
                   {"menus", nlohmann::json::array()},
                   {"palettes", nlohmann::json::array()}});
    // Three faults in one bundle, to show that the check goes on after the first: a number as the
    // date, `false` as a name and a list that is missing.
    nlohmann::json brokenBundle = bundle;
    brokenBundle["exportDate"] = 7;
    brokenBundle["shortcuts"][0]["name"] = false;
    brokenBundle.erase("palettes");
    nlohmann::json strangeBundle = bundle;
    strangeBundle["actions"].push_back(
        {{"id", 2}, {"name", "Gone"}, {"pluginClass", "NoSuchShortcut"}});
    // Times that the calendar would carry into another time of day.
    nlohmann::json outOfDay = nlohmann::json::parse(kDocument);
    // The first four times get a warning each, at launchers[1] to launchers[4]. "23:59" is the
    // last minute of the day and the counterexample: launchers[5] must not be reported.
    for (const char* time : {"25:99", "9:60", "-1:30", "24:00", "23:59"}) {
        // The size is read before the new entry is added: with one launcher present the next gets
        // id 2 and index 1.
        outOfDay["launchers"].push_back(
            {{"id", outOfDay["launchers"].size() + 1},
             {"name", time},
             {"trigger", {{"type", "date"}, {"kind", 0}, {"time", time}}}});
    }
    // Control+Option+K on five launchers. "Hello" and "Broken" run in any context, so each of the
    // others fires together with the first; without those two, the shortcuts of the third and
    // fourth run in different contexts, and only the fifth shares a context with the fourth.
    nlohmann::json sameKeys = nlohmann::json::parse(kDocument);
    sameKeys["contexts"] = {{{"id", 1}, {"name", "Editor"}}, {{"id", 2}, {"name", "Terminal"}}};
    // With a plug-in that exists, "Broken" brings no warning of its own, and the expected list
    // holds only the warnings about keys.
    sameKeys["actions"][1]["pluginClass"] = "PauseShortcut";
    // The launcher "Morning" is replaced. "Hello" still refers to launcher 1, which from now on is
    // the first hotkey.
    sameKeys["launchers"] = nlohmann::json::array();
    for (int id = 1; id <= 5; ++id) {
        sameKeys["launchers"].push_back(
            {{"id", id},
             {"name", "Keys " + std::to_string(id)},
             {"trigger", {{"type", "hotkey"}, {"keycode", 40}, {"modifiers", 786432}}}});
    }
    sameKeys["shortcuts"][1]["launchers"] = {{{"id", 2}, {"isEnabled", true}}};
    for (int id = 3; id <= 5; ++id) {
        // Shortcuts 3, 4 and 5 each use the launcher with their own id. Shortcut 3 runs in context
        // 1, "Editor", and shortcuts 4 and 5 in context 2, "Terminal".
        sameKeys["shortcuts"].push_back(
            {{"id", id},
             {"name", "In context " + std::to_string(id)},
             {"launchers", {{{"id", id}, {"isEnabled", true}}}},
             {"contexts", {{{"id", id == 3 ? 1 : 2}, {"isEnabled", true}}}}});
    }
    nlohmann::json sharedContext = sameKeys;
    // Erasing index 0 twice removes the first two entries of each list. Ids 3, 4 and 5 move to
    // indexes 0, 1 and 2, so the clash of launcher 5 with launcher 4 is reported at launchers[2]
    // and names launchers[1].
    for (const char* kind : {"shortcuts", "launchers"}) {
        sharedContext[kind].erase(0);
        sharedContext[kind].erase(0);
    }
    nlohmann::json differentContexts = sharedContext;
    // Index 2 is the shortcut with id 5. Its launcher stays but runs nothing now, and launchers 3
    // and 4 belong to different contexts, so the shared keys bring no warning.
    differentContexts["shortcuts"].erase(2);
    // Launchers that load but never fire here: trigger types the engine does not run, and dates
    // that name no day to fire on.
    nlohmann::json neverFire = nlohmann::json::parse(kDocument);
    // These become launchers[1] to launchers[5]. Unsupported types are reported at the trigger
    // itself, dates without a day at their days. The last trigger names a day, so it can fire and
    // must not be reported.
    for (const nlohmann::json& trigger :
         {nlohmann::json{{"type", "usb"}, {"vendorID", 1}, {"productID", 2}},
          nlohmann::json{{"type", "calendar"}, {"kind", 0}},
          nlohmann::json{{"type", "date"}, {"kind", 1}, {"time", "8:30"}},
          nlohmann::json{{"type", "date"}, {"kind", 2}, {"time", "8:30"}, {"days", {}}},
          nlohmann::json{{"type", "date"}, {"kind", 1}, {"time", "8:30"}, {"days", {2}}}}) {
        neverFire["launchers"].push_back({{"id", neverFire["launchers"].size() + 1},
                                          {"name", trigger["type"]},
                                          {"trigger", trigger}});
    }
    // Buttons of palettes and menus whose action, shortcut or menu is gone.
    nlohmann::json buttons = nlohmann::json::parse(kDocument);
    // The first item finds its target and the other two do not, which makes items[1] and items[2]
    // the expected places.
    buttons["palettes"] = {{{"id", 1},
                            {"name", "Tools"},
                            {"items",
                             {{{"kind", 1}, {"targetID", 1}},
                              {{"kind", 1}, {"targetID", 9}},
                              {{"kind", 0}, {"targetID", 8}}}}}};
    // Here only items[1] is expected. The item of kind 3 has the target 0, which nothing in the
    // document has as an id, and it must still bring no warning.
    buttons["menus"] = {{{"id", 1},
                         {"name", "Main"},
                         {"items",
                          {{{"kind", 0}, {"targetID", 2}},
                           {{"kind", 2}, {"targetID", 4}},
                           {{"kind", 3}, {"targetID", 0}}}}}};
    // The problems are compared in the order they are reported. An empty list also means that the
    // command has to end with status 0.
    struct Case {
        std::string name;
        std::string contents;
        std::vector<std::string> problems;  // severity and path
    };
    // Each expected entry is a severity and a path joined by a space. Text that is not JSON has no
    // path to name, so its entry is "error " with the space at the end. Cases built from the full
    // document also expect a warning at actions[1].pluginClass for its action without a plug-in,
    // unless they replaced that plug-in.
    const Case cases[] = {
        {"sound", documentWithOneShortcut("Hello"), {}},
        // Its context names gedit, which the check finds only where gedit is installed.
        {"the example in docs",
         readFile(std::filesystem::path(ORVEX_SOURCE_DIR) / "docs" / "example-document.json"),
         std::filesystem::exists("/usr/bin/gedit")
             ? std::vector<std::string>{}
             : std::vector<std::string>{"warning contexts[0].applicationPath"}},
        {"broken", broken.dump(), {"error shortcuts[1].name", "error launchers[0].trigger"}},
        {"unreachable",
         unreachable.dump(),
         {"warning actions[1].pluginClass", "warning shortcuts[0].launchers[1].id",
          "warning shortcuts[1].contexts[0].id", "warning launchers[0].trigger.time"}},
        {"not JSON", "{\"shortcuts\": [", {"error "}},
        {"sound bundle", bundle.dump(), {}},
        {"broken bundle",
         brokenBundle.dump(),
         {"error exportDate", "error shortcuts[0].name", "error palettes"}},
        {"earlier export with a launcher type that does not exist",
         "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>exportedlaunchers</key>"
         "<array><dict><key>launcherID</key><integer>3</integer><key>launchertype</key>"
         "<integer>9</integer></dict></array></dict></plist>",
         {"warning exportedlaunchers[0]"}},
        {"bundle with an unknown action kind",
         strangeBundle.dump(),
         {"warning actions[1].pluginClass"}},
        {"times outside the day",
         outOfDay.dump(),
         {"warning actions[1].pluginClass", "warning launchers[1].trigger.time",
          "warning launchers[2].trigger.time", "warning launchers[3].trigger.time",
          "warning launchers[4].trigger.time"}},
        {"launchers on the same keys",
         sameKeys.dump(),
         {"warning launchers[1].trigger", "warning launchers[2].trigger",
          "warning launchers[3].trigger", "warning launchers[4].trigger"}},
        {"the same keys in a shared context",
         sharedContext.dump(),
         {"warning launchers[2].trigger"}},
        {"the same keys in different contexts", differentContexts.dump(), {}},
        {"launchers that never fire",
         neverFire.dump(),
         {"warning actions[1].pluginClass", "warning launchers[1].trigger",
          "warning launchers[2].trigger", "warning launchers[3].trigger.days",
          "warning launchers[4].trigger.days"}},
        {"buttons without their target",
         buttons.dump(),
         {"warning actions[1].pluginClass", "warning palettes[0].items[1].targetID",
          "warning palettes[0].items[2].targetID", "warning menus[0].items[1].targetID"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Documents, bundles and the older plist export are all written under the same file name.
        // The check therefore has to tell them apart by what is in them.
        writeDocument(home_, c.contents);
        const CommandResult result =
            orvex(home_, {"check", documentFile(home_).string(), "--json"});
        // Warnings alone are enough for status 1.
        EXPECT_EQ(result.status, c.problems.empty() ? 0 : 1) << result.err;
        std::vector<std::string> problems;
        const nlohmann::json answer = nlohmann::json::parse(result.out);
        for (const auto& problem : answer["problems"]) {
            problems.push_back(problem["severity"].get<std::string>() + " " +
                               problem["path"].get<std::string>());
            EXPECT_FALSE(problem["message"].get<std::string>().empty());
        }
        EXPECT_EQ(problems, c.problems) << result.out;
    }

    // What the new warnings say, each with the launcher's place and name.
    const struct {
        // The first two cases come from one document. Launcher 2 belongs to a shortcut that runs
        // in any context, so its clash with launcher 1 holds everywhere. Launcher 4 is bound to
        // "Terminal", so its message also says what the keys do elsewhere.
        std::string contents;
        std::string line;
    } messages[] = {
        {sameKeys.dump(),
         "warning at launchers[1].trigger: the hotkey Ctrl+Alt+K is also that of launchers[0] "
         "(\"Keys 1\"); in every context one press fires the shortcuts of both, those of "
         "launchers[0] first"},
        {sameKeys.dump(),
         "warning at launchers[3].trigger: the hotkey Ctrl+Alt+K is also that of launchers[0] "
         "(\"Keys 1\"); while \"Terminal\" is active one press fires the shortcuts of both, "
         "those of launchers[0] first; elsewhere only those of launchers[0]"},
        {sharedContext.dump(),
         "warning at launchers[2].trigger: the hotkey Ctrl+Alt+K is also that of launchers[1] "
         "(\"Keys 4\"); while \"Terminal\" is active one press fires the shortcuts of both, "
         "those of launchers[1] first"},
        {neverFire.dump(),
         "warning at launchers[1].trigger: launchers[1] (\"usb\") can never fire on this "
         "system: USB device triggers are not yet supported in Orvex Pro 2.0."},
        {neverFire.dump(),
         "warning at launchers[3].trigger.days: launchers[3] (\"date\") fires weekly on no "
         "weekday; give it days from 1 (Sunday) to 7 (Saturday), or it never fires"},
    };
    for (const auto& expected : messages) {
        writeDocument(home_, expected.contents);
        const CommandResult result = orvex(home_, {"check", documentFile(home_).string()});
        // The output comes without its last line break.
        EXPECT_NE(
            (result.out + "\n").find(documentFile(home_).string() + ": " + expected.line + "\n"),
            std::string::npos)
            << result.out;
    }

    // Without --json the same warning is one line of text with the file, the severity and the path
    // in front of it. The list of kinds is compared only up to its first name, so new kinds do not
    // break the test.
    writeDocument(home_, unreachable.dump());
    const CommandResult text = orvex(home_, {"check", documentFile(home_).string()});
    EXPECT_NE(text.out.find(documentFile(home_).string() +
                            ": warning at actions[1].pluginClass: no action kind is named "
                            "\"NoSuchShortcut\"; the kinds are: KeyboardShortcut, "),
              std::string::npos)
        << text.out;
    // A file that is not there is a failure of the command, told on stderr, and not a problem
    // found in a document.
    const CommandResult missing = orvex(home_, {"check", (home_ / "nowhere.json").string()});
    EXPECT_EQ(missing.status, 1);
    EXPECT_TRUE(missing.err.starts_with("orvex check: ")) << missing.err;
}

TEST_F(OrvexCommandsTest, CheckWarnsAboutApplicationsThatAreNotInstalled) {
    // The application has an id, a program name and a path that differ from one another, so the
    // cases below show which forms are accepted.
    const std::string notes = installApplication(home_, "org.example.Notes", "notes");
    nlohmann::json document = nlohmann::json::parse(kDocument);
    // The first five forms all lead to the application installed above: its path, its program's
    // name, "Notes", the id, and the id with its suffix. The next two are a program of the system
    // by name and by path. The last three exist nowhere and must be warned about.
    const struct {
        std::string name;
        bool installed;
    } names[] = {
        {notes, true},
        {"notes", true},
        {"Notes", true},
        {"org.example.Notes", true},
        {"org.example.Notes.desktop", true},
        {"sh", true},
        {"/bin/sh", true},
        {"no-such-editor", false},
        {"/opt/nowhere/editor", false},
        {"no-such-editor.desktop", false},
    };
    std::vector<std::string> expected;
    for (const auto& each : names) {
        // The document has no contexts yet. Asking for them here creates a null value whose size
        // is 0, and the first push_back turns it into an array. Index 0 thus gets id 1, and the
        // unknown names end up at indexes 7, 8 and 9.
        const size_t index = document["contexts"].size();
        document["contexts"].push_back(
            {{"id", index + 1}, {"condition", 1}, {"applicationPath", each.name}});
        if (!each.installed) {
            expected.push_back("contexts[" + std::to_string(index) + "].applicationPath");
        }
    }
    // An application can be missing in a launcher's trigger as well. This launcher comes after
    // "Morning" and so is launchers[1].
    document["launchers"].push_back(
        {{"id", 2},
         {"trigger", {{"type", "application"}, {"event", 2}, {"applicationPath", "nothing"}}}});
    expected.push_back("launchers[1].trigger.applicationPath");
    document["nextIDs"]["contexts"] = document["contexts"].size() + 1;
    document["nextIDs"]["launchers"] = 3;
    // The action without a plug-in and the shortcut that uses it are removed, so that the warnings
    // left are the ones about applications.
    document["actions"].erase(1);
    document["shortcuts"].erase(1);
    writeDocument(home_, document.dump());

    const CommandResult result = orvex(home_, {"check", documentFile(home_).string(), "--json"});
    EXPECT_EQ(result.status, 1) << result.err;
    std::vector<std::string> warned;
    const nlohmann::json answer = nlohmann::json::parse(result.out);
    for (const auto& problem : answer["problems"]) {
        EXPECT_EQ(problem["severity"], "warning");
        warned.push_back(problem["path"].get<std::string>());
    }
    // Sorted on both sides: this test is about which places are reported, not about their order.
    std::sort(warned.begin(), warned.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(warned, expected) << result.out;
}

// A skill package is checked as a skill, not as the bundle its "version" makes it look like: one
// whose shortcut uses an action the package does not carry is warned about.
TEST_F(OrvexCommandsTest, CheckReadsSkillPackagesAsSkills) {
    nlohmann::json sample = nlohmann::json::parse(encodeJsonText(testing::sampleSkill()));
    // No action in the package has the id 99, so the second step of the shortcut refers to
    // something that is not carried along.
    sample["shortcuts"][0]["actions"][1]["id"] = 99;
    // The copy keeps the reference to 99, yet only the error is expected for it. A package that
    // does not decode is not searched for warnings.
    nlohmann::json broken = sample;
    broken["actions"][1]["name"] = 7;
    nlohmann::json sound = sample;
    // Removing the step removes the dangling reference, and with it the only problem.
    sound["shortcuts"][0]["actions"].erase(1);
    // A skill may also be a folder with a skill.json inside. That file is written here, once,
    // because the loop below writes plain files only.
    std::filesystem::create_directories(home_ / "folder");
    writeFileAtomically(home_ / "folder" / "skill.json", sample.dump());
    struct Case {
        std::string file;
        std::string contents;
        std::vector<std::string> problems;  // severity and path
    };
    // The sound package is checked under two suffixes, so that a skill named .json is still read
    // as a skill. The folder case has empty contents, which tells the loop to write nothing and to
    // check what is already there.
    const Case cases[] = {
        {"sample.oxskill", sample.dump(), {"warning shortcuts[0].actions[1].id"}},
        {"sound.oxskill", sound.dump(), {}},
        {"sound.json", sound.dump(), {}},
        {"broken.oxskill", broken.dump(), {"error actions[1].name"}},
        {"folder", "", {"warning shortcuts[0].actions[1].id"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!c.contents.empty()) {
            writeFileAtomically(home_ / c.file, c.contents);
        }
        const CommandResult result = orvex(home_, {"check", (home_ / c.file).string(), "--json"});
        EXPECT_EQ(result.status, c.problems.empty() ? 0 : 1) << result.err;
        std::vector<std::string> problems;
        const nlohmann::json answer = nlohmann::json::parse(result.out);
        for (const auto& problem : answer["problems"]) {
            problems.push_back(problem["severity"].get<std::string>() + " " +
                               problem["path"].get<std::string>());
        }
        EXPECT_EQ(problems, c.problems) << result.out;
    }
    // The package is sound apart from its id. The id names the skill's folder, and one with "../"
    // would lead out of the place where skills are kept, so it has to be an error.
    nlohmann::json escaping = sound;
    escaping["id"] = "../outside";
    writeFileAtomically(home_ / "escaping.oxskill", escaping.dump());
    const CommandResult result = orvex(home_, {"check", (home_ / "escaping.oxskill").string()});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out,
              (home_ / "escaping.oxskill").string() +
                  ": error at id: the id \"../outside\" cannot name the skill's folder: "
                  "use 1 to 200 letters, digits, '.', '-' and '_', not starting with "
                  "'.'");
}

// With --print-config the command prints a configuration and ends. The arguments in it must leave
// that option out and keep --data-home, or the client would start a program that prints again or
// works on other data.
TEST_F(OrvexCommandsTest, McpPrintsAClientConfigurationThatStartsThisProgram) {
    const CommandResult result =
        orvex(home_, {"mcp", "--print-config", "--data-home", (home_ / "elsewhere").string()});
    ASSERT_EQ(result.status, 0) << result.err;
    const nlohmann::json server = nlohmann::json::parse(result.out)["mcpServers"]["orvex"];
    // The expected path is absolute with its symbolic links resolved, since a client may start the
    // program from another folder.
    EXPECT_EQ(server["command"], std::filesystem::canonical(ORVEX_PATH).string());
    EXPECT_EQ(server["args"],
              nlohmann::json({"mcp", "--data-home", (home_ / "elsewhere").string()}));
    // The server refuses tool calls without a token of 16 characters or more in its environment.
    EXPECT_GE(server["env"]["ORVEX_MCP_TOKEN"].get<std::string>().size(), 16u);

    // The entry is a JSON object of its own: the help never suggests appending it to the
    // client's file, which would leave that file invalid.
    const CommandResult help = orvex(home_, {"mcp", "--help"});
    EXPECT_EQ(help.out.find(">>"), std::string::npos) << help.out;
    EXPECT_NE(help.out.find("\"mcpServers\""), std::string::npos) << help.out;
}

TEST_F(OrvexCommandsTest, DaemonTellsTheServiceManagerItIsReadyReloadingAndStopping) {
    // The service manager's side: a datagram socket named by NOTIFY_SOCKET.
    const auto socketPath = home_ / "notify.sock";
    // SOCK_CLOEXEC keeps the started daemon from inheriting this end. It must reach the socket by
    // its path, as it would under a service manager.
    const int notify = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(notify, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address was zeroed and at most size - 1 bytes are copied, so the path stays terminated.
    // The limit on its length is short, 108 bytes on Linux, so the home's path must not be long.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof(address.sun_path) - 1);
    // Bound before the daemon starts, or its first message would have no receiver.
    ASSERT_EQ(::bind(notify, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    // A daemon that sends nothing makes recv() give up after 60 seconds, so the test fails and
    // does not hang.
    const timeval safetyLimit{.tv_sec = 60, .tv_usec = 0};
    ::setsockopt(notify, SOL_SOCKET, SO_RCVTIMEO, &safetyLimit, sizeof(safetyLimit));
    // One recv() on a datagram socket takes one message, so two that arrive close together are not
    // merged. A timeout or an error gives an empty string, which equals none of the expected
    // messages.
    const auto nextMessage = [notify] {
        char buffer[256];
        const ssize_t count = ::recv(notify, buffer, sizeof(buffer), 0);
        return count > 0 ? std::string(buffer, static_cast<size_t>(count)) : std::string();
    };

    auto environment = environmentFor(home_);
    environment["NOTIFY_SOCKET"] = socketPath.string();
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environment);
    EXPECT_EQ(nextMessage(), "READY=1");
    // Sent after READY=1 has arrived, so the daemon has finished starting when the signal comes.
    // The reload must then be announced and closed with a second READY=1, in that order.
    daemon.sendSignal(SIGHUP);
    EXPECT_EQ(nextMessage(), "RELOADING=1");
    EXPECT_EQ(nextMessage(), "READY=1");
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(nextMessage(), "STOPPING=1");
    EXPECT_EQ(daemon.wait(), 0);
    ::close(notify);
}

TEST_F(OrvexCommandsTest, UserUnitPassesTheServiceManagersVerification) {
    const char* analyze = "/usr/bin/systemd-analyze";
    // The test needs a program that not every system has, so it is skipped where that is missing
    // and does not fail.
    if (::access(analyze, X_OK) != 0) {
        GTEST_SKIP() << "systemd-analyze is not installed";
    }
    // The user manager's checks need a runtime folder of the user's own.
    const auto runtime = home_ / "runtime";
    std::filesystem::create_directories(runtime);
    // Only the owner may enter the folder, as is the rule for XDG_RUNTIME_DIR.
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    PipedProcess verify(analyze, {"verify", "--user", ORVEXD_UNIT_PATH},
                        {{"XDG_RUNTIME_DIR", runtime.string()}});
    std::string complaints;
    // Reading to the end collects every line for the failure message and leaves the program
    // nothing to block on before wait().
    while (const auto line = verify.readStderrLine()) {
        complaints += *line + "\n";
    }
    EXPECT_EQ(verify.wait(), 0) << complaints;
}

// `orvex service` drives `systemctl --user`; a stand-in on PATH records what it is asked and
// fails while the file "fail" exists in the home, and fails as on a login without a user
// manager while the file "nobus" exists.
TEST_F(OrvexCommandsTest, ServiceInstallWritesTheUnitForThisDaemonAndUninstallUndoesIt) {
    const auto bin = home_ / "bin";
    std::filesystem::create_directories(bin);
    writeFileAtomically(bin / "systemctl",
                        "#!/bin/sh\n"
                        "echo \"$*\" >> \"$HOME/systemctl.log\"\n"
                        "[ -e \"$HOME/fail\" ] && exit 1\n"
                        "[ -e \"$HOME/nobus\" ] && echo 'Failed to connect to bus: No medium "
                        "found' >&2 && exit 1\n"
                        "exit 0\n",
                        std::filesystem::perms::owner_all);
    auto environment = environmentFor(home_);
    environment["PATH"] = bin.string() + ":" + std::getenv("PATH");
    // Runs the command in the environment changed above. A line break is added after each line
    // read, so the texts expected below end with one, unlike the results of orvex().
    const auto service = [&](const std::string& verb) {
        PipedProcess command(ORVEX_PATH, {"service", verb}, environment);
        command.closeStdin();
        CommandResult result;
        while (const auto line = command.readStdoutLine()) {
            result.out += *line + "\n";
        }
        while (const auto line = command.readStderrLine()) {
            result.err += *line + "\n";
        }
        result.status = command.wait();
        return result;
    };
    // Returns the calls recorded since the last time and deletes the log, so each comparison sees
    // only the step before it. If nothing was recorded there is no file and the list is empty.
    const auto calls = [&] {
        std::ifstream log(home_ / "systemctl.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(log, line);) {
            lines.push_back(line);
        }
        std::filesystem::remove(home_ / "systemctl.log");
        return lines;
    };
    const auto unit = home_ / "config" / "systemd" / "user" / "orvexd.service";

    // The first calls() below expects the two calls of install and no others, so this status must
    // find the unit missing without asking systemctl.
    auto result = service("status");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("Not installed"), std::string::npos) << result.out;

    result = service("install");
    ASSERT_EQ(result.status, 0) << result.err;
    // The same unit as the one the package builds, for the daemon built beside this orvex.
    std::ifstream built(ORVEXD_UNIT_PATH);
    // The extra parentheses around the first argument are needed: without them the line would
    // declare a function and not a string.
    const std::string expected((std::istreambuf_iterator<char>(built)),
                               std::istreambuf_iterator<char>());
    std::ifstream written(unit);
    EXPECT_EQ(
        std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()),
        expected);
    // This also guards the comparison above: had both files failed to open, two empty strings
    // would have been equal.
    EXPECT_NE(expected.find(std::string("ExecStart=") + ORVEXD_PATH), std::string::npos);
    // The order counts: the service manager has to read the new unit before it can enable and
    // start it.
    EXPECT_EQ(calls(), (std::vector<std::string>{"--user daemon-reload",
                                                 "--user enable --now orvexd.service"}));

    result = service("status");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Unit: " + unit.string()), std::string::npos) << result.out;
    EXPECT_EQ(calls(), std::vector<std::string>{"--user --no-pager status orvexd.service"});

    // A service manager that refuses is named with what it refused.
    writeFileAtomically(home_ / "fail", "");
    // The unit is still installed from before. The message names the first call, daemon-reload, as
    // that is where install gives up.
    result = service("install");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvex service: `systemctl --user daemon-reload` failed with status 1\n");
    // Called to throw away the failed install's record, so that the next comparison holds the
    // calls of uninstall alone.
    calls();
    std::filesystem::remove(home_ / "fail");

    result = service("uninstall");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_FALSE(std::filesystem::exists(unit));
    // The reverse of install: the service is stopped and disabled while its unit is still known,
    // and the manager is told to read its units again at the end.
    EXPECT_EQ(calls(), (std::vector<std::string>{"--user disable --now orvexd.service",
                                                 "--user daemon-reload"}));

    // Without a user manager nothing is left behind, and the reason says what it means.
    writeFileAtomically(home_ / "nobus", "");
    // No unit is installed at this point, so the one this attempt writes is its own and has to be
    // taken away again when the manager cannot be reached.
    result = service("install");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err,
              "orvex service: `systemctl --user daemon-reload` failed with status 1 (Failed to "
              "connect to bus: No medium found): no systemd user manager runs for this login, so "
              "orvexd cannot run as a user service here; start orvexd from your desktop "
              "session's autostart instead; " +
                  unit.string() + " was removed again\n");
    EXPECT_FALSE(std::filesystem::exists(unit));
}

TEST_F(OrvexCommandsTest, TokenShowPrintsTheDaemonsRunTokenAndRotateReplacesIt) {
    startDaemon();
    FileSecretStore secrets(FileSecretStore::defaultFile(home_.paths()));
    // Loads the token from the secret file at each call, past the programs, so it shows what is
    // really stored. A missing token becomes an empty string, which the check of the length
    // catches.
    const auto stored = [&] {
        return OrvexKeychain::load(secrets, OrvexKeychain::Account::urlSchemeRunToken).value_or("");
    };
    const std::string first = stored();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(orvex(home_, {"token", "show"}).out, first);

    const CommandResult rotated = orvex(home_, {"token", "rotate"});
    EXPECT_EQ(rotated.status, 0) << rotated.err;
    EXPECT_EQ(rotated.out.size(), 32u);
    EXPECT_NE(rotated.out, first);
    // The printed token and the stored one must agree, or the user would copy one that does not
    // work.
    EXPECT_EQ(stored(), rotated.out);
    EXPECT_EQ(orvex(home_, {"token", "show"}).out, rotated.out);
    // `token` needs a verb, so without one this is a usage error.
    EXPECT_EQ(orvex(home_, {"token"}).status, 2);
    stopDaemon();

    // Another data home is named after the verb as well as before it.
    const std::string elsewhere = (home_ / "elsewhere").string();
    // No daemon runs any more: the token commands work on the secret store without one. Each data
    // home has its own token, and the last check shows that rotating this one left the first
    // untouched.
    const CommandResult other = orvex(home_, {"token", "rotate", "--data-home", elsewhere});
    ASSERT_EQ(other.status, 0) << other.err;
    EXPECT_NE(other.out, rotated.out);
    EXPECT_EQ(orvex(home_, {"token", "show", "--data-home", elsewhere}).out, other.out);
    EXPECT_EQ(orvex(home_, {"token", "--data-home", elsewhere, "show"}).out, other.out);
    EXPECT_EQ(orvex(home_, {"token", "show"}).out, rotated.out);
}

TEST_F(OrvexCommandsTest, ExportAndImportGoThroughTheDaemonsDocument) {
    writeDocument(home_, kDocument);
    startDaemon();
    const std::string bundleFile = (home_ / "hello.oxex").string();
    // The name is matched without regard to case here too, and the bundle keeps the spelling of
    // the document.
    CommandResult result = orvex(home_, {"export", "hello", "-o", bundleFile});
    ASSERT_EQ(result.status, 0) << result.err;
    nlohmann::json bundle = nlohmann::json::parse(readFile(bundleFile));
    EXPECT_EQ(bundle["version"], 3);
    ASSERT_EQ(bundle["shortcuts"].size(), 1u);
    EXPECT_EQ(bundle["shortcuts"][0]["name"], "Hello");
    // The bundle carries what the shortcut refers to, one action and one launcher, and leaves out
    // the action of "Broken".
    EXPECT_EQ(bundle["actions"].size(), 1u);
    EXPECT_EQ(bundle["launchers"].size(), 1u);

    const std::string nowhere = (home_ / "nobody.oxex").string();
    // "Hello" exists, but one unknown name refuses the whole export. The file must not be there
    // either, so that nobody takes a part for the whole.
    result = orvex(home_, {"export", "Hello", "Nobody", "-o", nowhere});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("no shortcut is named 'Nobody'"), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(nowhere));
    EXPECT_EQ(orvex(home_, {"export", "-o", nowhere}).status, 2);

    // The preview names the actions that run code; without a terminal to ask on, --yes is
    // required.
    bundle["actions"][0]["pluginClass"] = "CommandShortcut";
    // The exported bundle now holds an action that runs code, which the preview must point out by
    // its name and kind.
    bundle["actions"][0]["name"] = "Shell";
    writeFileAtomically(bundleFile, bundle.dump());
    // Standard input is no terminal here, so the command shows the preview, imports nothing and
    // ends with status 2.
    result = orvex(home_, {"import", bundleFile});
    EXPECT_EQ(result.status, 2);
    EXPECT_NE(result.out.find(bundleFile + ": 1 shortcuts, 1 actions, 1 triggers\n"
                                           "These actions run code of the file's author:\n"
                                           "  Shell (CommandShortcut)"),
              std::string::npos)
        << result.out;
    result = orvex(home_, {"import", bundleFile, "--yes"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Imported 1 shortcuts, 1 actions, 1 triggers"), std::string::npos)
        << result.out;
    // Two shortcuts were there and one was added. A total of 3 also shows that the attempt without
    // --yes added nothing.
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 3);

    // This is valid JSON, so it is refused because of what it contains and not because it cannot
    // be parsed.
    const std::string garbage = (home_ / "garbage.oxex").string();
    writeFileAtomically(garbage, "{\"neither\": \"bundle\"}");
    result = orvex(home_, {"import", garbage, "--yes"});
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("The file is not a recognized Orvex export format (neither JSON "
                              "nor legacy plist)."),
              std::string::npos)
        << result.err;

    // A bundle with one wrong value is refused with the fault `orvex check` names.
    const std::string outOfRange = (home_ / "out-of-range.oxex").string();
    // The id is 2 to the power of 32, one more than an unsigned 32-bit number can hold. Wrapped
    // around it would become 0, so it has to be refused and not shortened.
    bundle["actions"][0]["id"] = 4294967296;
    writeFileAtomically(outOfRange, bundle.dump());
    const CommandResult check = orvex(home_, {"check", outOfRange});
    const std::string fault = "error at actions[0].id: ";
    const auto at = check.out.find(fault);
    ASSERT_NE(at, std::string::npos) << check.out;
    // Cuts the fault out of the check's output, from "error at" to the end of its line. On the
    // last line there is no line break to find; the length is then larger than the rest, and
    // substr() stops at the end of the text. Import must give the same words.
    const std::string problem = check.out.substr(at, check.out.find('\n', at) - at);
    result = orvex(home_, {"import", outOfRange, "--yes"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvex import: " + outOfRange +
                              ": The file is an Orvex export bundle with an " + problem +
                              " (`orvex check " + outOfRange + "` lists every problem)");
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 3);
    stopDaemon();

    // The daemon saved the import: new identifiers, references to the new copies.
    const nlohmann::json document = nlohmann::json::parse(readFile(documentFile(home_)));
    ASSERT_EQ(document["shortcuts"].size(), 3u);
    EXPECT_EQ(document["shortcuts"][2]["id"], 3);
    EXPECT_EQ(document["actions"][2]["id"], 3);
    EXPECT_EQ(document["shortcuts"][2]["actions"][0]["id"], 3);
    EXPECT_EQ(document["shortcuts"][2]["launchers"][0]["id"], 2);
}

// The command reads the bundle, once, with the user's rights: a named pipe and a shell's
// <(command) are read as a file is, and the daemon, which never opens a path it is sent, goes on
// answering meanwhile; what is not a bundle file is refused for what it is.
TEST_F(OrvexCommandsTest, ImportReadsPipesInTheCommandWhileTheDaemonGoesOn) {
    writeDocument(home_, kDocument);
    startDaemon();
    const std::string bundleFile = (home_ / "hello.oxex").string();
    ASSERT_EQ(orvex(home_, {"export", "Hello", "-o", bundleFile}).status, 0);

    const auto fifo = home_ / "bundle.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a named pipe for reading waits for a writer, so this import hangs on purpose until
    // the test writes below.
    PipedProcess fromFifo(ORVEX_PATH, {"import", fifo.string(), "--yes"}, environmentFor(home_));
    fromFifo.closeStdin();
    // The import is still waiting at this point. If the daemon were the one reading the pipe, it
    // could not answer.
    EXPECT_EQ(orvex(home_, {"status"}).status, 0);
    // Opening for writing waits until the command has the pipe open. The stream closes at the end
    // of the statement, and that tells the reader that the bundle is complete.
    std::ofstream(fifo) << readFile(bundleFile);
    EXPECT_EQ(fromFifo.readStdoutLine(), fifo.string() + ": 1 shortcuts, 1 actions, 1 triggers");
    EXPECT_EQ(fromFifo.readStdoutLine(), "Imported 1 shortcuts, 1 actions, 1 triggers");
    EXPECT_EQ(fromFifo.wait(), 0);
    // Nothing may be left waiting on the pipe for a writer: one still there is let go.
    if (const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0) {
        // Opening a pipe for writing without blocking fails when nobody reads it. Getting a
        // descriptor therefore means that some reader is left over, and closing it lets that
        // reader go.
        ADD_FAILURE() << "something still reads the pipe";
        ::close(writer);
    }

    // The program becomes $0 and the bundle $1 of the script, so neither path has to be quoted
    // into it. With `exec` the exit status is that of `orvex` itself.
    PipedProcess substituted(
        "/bin/bash", {"-c", "exec \"$0\" import <(cat \"$1\") --yes", ORVEX_PATH, bundleFile},
        environmentFor(home_));
    substituted.closeStdin();
    std::string lastLine;
    // The preview line names a path that bash picks for the substitution, so only the last line is
    // compared.
    while (const auto line = substituted.readStdoutLine()) {
        lastLine = *line;
    }
    EXPECT_EQ(lastLine, "Imported 1 shortcuts, 1 actions, 1 triggers");
    EXPECT_EQ(substituted.wait(), 0);

    for (const auto& [path, kind] : std::vector<std::pair<std::string, std::string>>{
             {"/dev/null", "a device"}, {home_.root().string(), "a folder"}}) {
        const CommandResult refused = orvex(home_, {"import", path, "--yes"});
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.err, "orvex import: " + path + ": " + kind + ", not a bundle file");
    }
    // Two shortcuts at the start and one from each of the two pipes. The refused paths added none.
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 4);
    stopDaemon();
}

// A document of many megabytes goes out and comes back in through the daemon: each command
// waits for the whole of its answer, however long the work and the transfer take, and an import
// that was made is reported as made, once.
TEST_F(OrvexCommandsTest, ALargeDocumentIsExportedAndImportedWhole) {
    constexpr int kCount = 500;
    // The size comes from long texts and not from many entries: 500 times 20,000 characters.
    const std::string note(20000, 'n');  // 10 MB in all, in few entities
    // The next ids are given as 501, just past the last one used, so imported copies can get
    // numbers of their own.
    nlohmann::json document = {{"actions", nlohmann::json::array()},
                               {"shortcuts", nlohmann::json::array()},
                               {"nextIDs", {{"actions", kCount + 1}, {"shortcuts", kCount + 1}}}};
    for (int id = 1; id <= kCount; ++id) {
        document["actions"].push_back(
            {{"id", id},
             {"name", "Wait " + std::to_string(id)},
             {"pluginClass", "PauseShortcut"},
             {"params", {{"actionType", 0}, {"seconds", 0}, {"note", note}}}});
        document["shortcuts"].push_back(
            {{"id", id}, {"name", "Shortcut " + std::to_string(id)}, {"actions", {{{"id", id}}}}});
    }
    writeDocument(home_, document.dump());
    startDaemon();

    const std::string bundleFile = (home_ / "everything.oxex").string();
    const CommandResult exported = orvex(home_, {"export", "--all", "-o", bundleFile});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const nlohmann::json bundle = nlohmann::json::parse(readFile(bundleFile));
    ASSERT_EQ(bundle["actions"].size(), kCount);
    // The last action's text is compared in full, as a transfer that was cut short would lose the
    // end first.
    EXPECT_EQ(bundle["actions"][kCount - 1]["params"]["note"], note);

    const CommandResult imported = orvex(home_, {"import", bundleFile, "--yes"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("Imported 500 shortcuts, 500 actions"), std::string::npos)
        << imported.out;
    // 500 shortcuts and their 500 copies make 1000. An import that was sent twice because its
    // answer took long would give 1500.
    EXPECT_EQ(jsonOf(orvex(home_, {"status", "--json"}))["document"]["shortcuts"], 2 * kCount);
    stopDaemon();
}

TEST_F(OrvexCommandsTest, FirstStartTakesInTheEarlierApplicationsData) {
    // The older data lies below the config folder and not the data folder. It must be there before
    // the daemon starts, and no document may exist yet.
    const auto legacy = home_ / "config" / "Preferences" / "Nebo";
    std::filesystem::create_directories(legacy);
    writeFileAtomically(legacy / "Actions.plist",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>actionsarray"
                        "</key><array><dict><key>actionID</key><integer>5</integer><key>"
                        "actionclass</key><string>PauseShortcut</string></dict></array></dict>"
                        "</plist>");
    // The shortcut refers to action 5, the one in the other file, so the two lists have to be read
    // together.
    writeFileAtomically(legacy / "Shortcuts.plist",
                        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>shortcutsarray"
                        "</key><array><dict><key>cutID</key><integer>2</integer><key>cutname"
                        "</key><string>Old</string><key>cutactions</key><array><dict><key>"
                        "cutactionID</key><integer>5</integer></dict></array></dict></array>"
                        "</dict></plist>");
    startDaemon();
    const nlohmann::json list = jsonOf(orvex(home_, {"shortcuts", "--json"}));
    ASSERT_EQ(list["shortcuts"].size(), 1u);
    EXPECT_EQ(list["shortcuts"][0]["name"], "Old");
    // The shortcut keeps its old id 2, whereas an import into a document gives new ones.
    EXPECT_EQ(list["shortcuts"][0]["id"], 2);
    stopDaemon();
    // The data was not just read: a document in the current format now exists for the next start.
    EXPECT_TRUE(std::filesystem::exists(documentFile(home_)));
}

}  // namespace
}  // namespace orvex
