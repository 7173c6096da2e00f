/*
 * Starts orvexd on a temporary home and sends it links and stop requests through separate orvex
 * processes, then checks both ends: the command's reply and exit status, and the daemon's lines on
 * standard error. A link that carries the token saved in the home's secret store is acted on at
 * once, while a run link without it waits for a confirmation. The token and the document are
 * therefore written before the daemon starts. Most tests wait for a log line before the next step,
 * as the daemon works in its own process, and end it with SIGTERM.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "base/AtomicFile.h"
#include "control/ControlSocketServer.h"
#include "platform/linux/FileSecretStore.h"
#include "secrets/OrvexKeychain.h"
#include "support/OrvexCommand.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

// The same text is saved as the run token in the secret store and appended to links; the two must
// agree for a link to run without a question.
constexpr const char* kToken = "00112233445566778899AABBCCDDEEFF";

// Holds the first line of each stream, unlike testing::CommandResult, which the log test uses for
// output of many lines.
struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

// Runs orvex to its end and keeps one line from each stream. A stream that closes without a line
// becomes an empty string, so tests can compare with "" to say that nothing was printed there.
CommandResult orvexCommand(const TemporaryHome& home, const std::vector<std::string>& arguments) {
    PipedProcess command(ORVEX_PATH, arguments, environmentFor(home));
    command.closeStdin();
    CommandResult result;
    result.out = command.readStdoutLine().value_or("");
    result.err = command.readStderrLine().value_or("");
    result.status = command.wait();
    return result;
}

CommandResult orvexUrl(const TemporaryHome& home, const std::string& url) {
    return orvexCommand(home, {"url", url});
}

TEST(OrvexUrlTest, LinksReachTheRunningDaemonThroughItsControlSocket) {
    TemporaryHome home;
    // Opens the secret file at the default place for this home, which is where the daemon, given
    // the same environment, looks for the token.
    FileSecretStore secrets(FileSecretStore::defaultFile(home.paths()));
    OrvexKeychain::save(secrets, OrvexKeychain::Account::urlSchemeRunToken, kToken);

    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    const auto socket = ControlSocketServer::defaultPath(home.paths());
    // The socket and the engine are reported separately, and the first link needs both: one to be
    // received, the other to have something to stop.
    ASSERT_TRUE(daemon.waitForStderrContaining("Links are taken on " + socket.string()));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // The command says what the link did, and the daemon logs it.
    auto result = orvexUrl(home, std::string("orvex://stop?token=") + kToken);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "stopped the engine");
    EXPECT_TRUE(daemon.waitForStderrContaining("Link: stopped the engine"));
    EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Stopped"));

    // The capital letter is deliberate: URL schemes do not depend on case, so this link must work
    // like the one above.
    result = orvexUrl(home, std::string("Orvex://start?token=") + kToken);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "started the engine");
    EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // Links that do nothing say why and fail.
    const std::pair<std::string, std::string> idle[] = {
        {"https://example.com/run?name=Mail", "orvex url: not an orvex link"},
        {std::string("orvex://run?name=Nowhere&token=") + kToken,
         "orvex url: no such shortcut \"Nowhere\""},
        {"orvex://launch?name=Mail",
         "orvex url: unknown link command \"launch\" (run, cancel, start, stop, editor)"},
        {"orvex://editor?guide=create-launch-shortcut&app=Mail",
         "orvex url: there is no editor on this system to open: edit the document file "
         "(DataStore.json) and check it with \"orvex check\""},
    };
    for (const auto& [link, error] : idle) {
        result = orvexUrl(home, link);
        EXPECT_EQ(result.status, 1) << link;
        // The reason goes to standard error and standard output stays empty, so a script reading
        // the output does not take a refusal for a result.
        EXPECT_EQ(result.err, error);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(daemon.waitForStderrContaining("Link: no such shortcut \"Nowhere\""));

    // The daemon reads one line per request: a link with a line break is refused whole, never
    // cut short and reported as taken.
    for (const char* link : {"orvex://run?name=Mail\norvex://stop", "orvex://start\r"}) {
        // The first link hides a second command after the break and the second ends in a lone
        // carriage return. Both count as line breaks and are refused with the same message.
        result = orvexUrl(home, link);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.err, "orvex url: the link must not contain line breaks");
        EXPECT_EQ(result.out, "");
    }

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    // A daemon that ends in good order removes its socket, so a later command finds no stale one
    // at that path.
    EXPECT_FALSE(std::filesystem::exists(socket));
}

// `orvex log` shows what links did: each run they started, and the user's answer to each link
// that had to ask, "Deny" as well as "Allow".
TEST(OrvexUrlTest, LinkRunsAndTheAnswersToTheirQuestionsAreInTheActivityLog) {
    TemporaryHome home;
    FileSecretStore secrets(FileSecretStore::defaultFile(home.paths()));
    OrvexKeychain::save(secrets, OrvexKeychain::Account::urlSchemeRunToken, kToken);
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(home / "data" / "Orvex2" / "DataStore.json", R"({
      "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
                   "params": {"actionType": 0, "seconds": 0}}],
      "shortcuts": [{"id": 1, "name": "Hello", "actions": [{"id": 1}]}],
      "nextIDs": {"actions": 2, "shortcuts": 2}})");
    // The first question is answered "Deny" (the second button), the next "Allow".
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake", "--answer-alerts", "1,0"},
                        environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // With the token the shortcut runs without a question. The reply gives the name as the
    // document spells it, "Hello", though the link wrote "hello".
    EXPECT_EQ(orvexUrl(home, std::string("orvex://run?name=hello&token=") + kToken).out,
              "ran \"Hello\"");
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Hello: Triggered by a link"));
    // Without the token the command returns while the question is open, so its reply says
    // "waiting". The user's decision shows up only in the daemon's log, which is why the next line
    // waits for it.
    EXPECT_EQ(orvexUrl(home, "orvex://run?name=Hello").out,
              "waiting for confirmation to run shortcut \"Hello\"");
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "[Activity] Link: Denied a link's request to run shortcut \"Hello\""));
    // This link names the shortcut by identifier, and the reply and the log entry keep to "#1". It
    // uses up the second prepared answer, index 0, which allows the run.
    EXPECT_EQ(orvexUrl(home, "orvex://run?id=1").out,
              "waiting for confirmation to run shortcut #1");
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "[Activity] Link: Allowed a link's request to run shortcut #1"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Hello: Triggered by a link"));

    // Uses the support library's runner, since orvexCommand would return the first line of the log
    // and drop the rest.
    const testing::CommandResult log = testing::runCommand(ORVEX_PATH, home, {"log", "-n", "50"});
    EXPECT_EQ(log.status, 0) << log.err;
    std::vector<std::string> links;
    std::istringstream lines(log.out);
    for (std::string line; std::getline(lines, line);) {
        // Keeps entries about links and cuts off what stands before the first double space, which
        // differs from run to run. What remains, such as "Hello: Triggered by a link", can be
        // compared word for word.
        if (const auto at = line.find("  ");
            at != std::string::npos && (line.find("Link: ") != std::string::npos ||
                                        line.find("by a link") != std::string::npos)) {
            links.push_back(line.substr(at + 2));
        }
    }
    // The order is part of the check: the run with the token, the denial, the permission, and then
    // the run that the permission started. The denied link adds no run of its own.
    EXPECT_EQ(
        links,
        (std::vector<std::string>{
            "Hello: Triggered by a link", "Link: Denied a link's request to run shortcut \"Hello\"",
            "Link: Allowed a link's request to run shortcut #1", "Hello: Triggered by a link"}))
        << log.out;
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexUrlTest, StopRequestsReachTheDaemonWhoseActivityLinesKeepNoSecret) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    auto result = orvexCommand(home, {"stop"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok");

    // A name no shortcut has is refused, and comes back in an activity entry, which orvexd
    // copies to standard error.
    result = orvexCommand(home, {"stop", "password=hunter2secret"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvex stop: no such shortcut \"password=hunter2secret\"");
    const auto line = daemon.waitForStderrContaining("[Activity] Orvex Control: No shortcut named");
    ASSERT_TRUE(line);
    // The daemon's line keeps "password=hu" and puts an ellipsis for the rest. The command's own
    // error above repeats the name in full, as it goes back to the caller who typed it.
    EXPECT_NE(line->find("named “password=hu…"), std::string::npos) << *line;
    EXPECT_EQ(line->find("hunter2"), std::string::npos) << *line;

    // A name with a line break is refused with a message of its own and is not looked up as an
    // unknown shortcut.
    result = orvexCommand(home, {"stop", "two\nlines"});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.err, "orvex stop: a shortcut name has no line breaks");

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

// "ok" meant only that the daemon took the request: the runs of a shortcut that had left the
// document since they started went on, and a name of nothing was "ok" too.
TEST(OrvexUrlTest, StopByNameStopsTheRunsOfThatNameOrSaysThereIsNone) {
    // "Forever" repeats a reported pause until it is stopped.
    nlohmann::json document = {{"actions",
                                {{{"id", 1},
                                  {"name", "Tick"},
                                  {"pluginClass", "PauseShortcut"},
                                  {"params", {{"actionType", 0}, {"seconds", 0.05}}}}}},
                               {"shortcuts",
                                {{{"id", 1}, {"name", "Hello"}, {"actions", {{{"id", 1}}}}},
                                 {{"id", 2},
                                  {"name", "Forever"},
                                  {"repeatCount", 0},
                                  {"actions", {{{"id", 1}, {"completion", {{"onSuccess", 1}}}}}}}}},
                               {"nextIDs", {{"actions", 2}, {"shortcuts", 3}}}};
    TemporaryHome home;
    const auto file = home / "data" / "Orvex2" / "DataStore.json";
    std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, document.dump());
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // Left running beside the test: "Forever" ends only when it is stopped, and this process then
    // reports how its run ended.
    PipedProcess run(ORVEX_PATH, {"run", "Forever"}, environmentFor(home));
    run.closeStdin();
    // The run must be under way before the document changes, or there would be no shortcut left to
    // start.
    ASSERT_TRUE(daemon.waitForStderrContaining("Forever: Completed: Tick"));
    // The shortcut leaves the document; its run goes on with the steps it started with.
    document["shortcuts"].erase(1);
    writeFileAtomically(file, document.dump());
    // The running daemon takes up the rewritten file on this request. An ASSERT, because the next
    // step means something only once the shortcut is gone from its document.
    ASSERT_EQ(orvexCommand(home, {"reload"}).status, 0);

    // The document no longer has this name, so the daemon has to find it among its runs, and
    // without regard to case.
    auto result = orvexCommand(home, {"stop", "FOREVER"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok");
    // Bounded to 20 seconds, so a run that goes on after the stop fails the test and does not
    // block it.
    const auto ended = run.readStderrLine(std::chrono::seconds(20));
    ASSERT_TRUE(ended) << "the run went on after orvex stop";
    EXPECT_TRUE(ended->starts_with("orvex run: \"Forever\" was stopped")) << *ended;
    EXPECT_EQ(run.wait(), 1);

    // Now neither the document nor a run has the name, so the same request that succeeded above
    // fails.
    result = orvexCommand(home, {"stop", "Forever"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvex stop: no such shortcut \"Forever\"");
    // A shortcut of the document that is not running is there to stop.
    EXPECT_EQ(orvexCommand(home, {"stop", "hello"}).status, 0);

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexUrlTest, SaysSoWhenNoDaemonRuns) {
    TemporaryHome home;
    // The link has no token, but that does not come into it: with no daemon there is nobody to
    // receive the link, and the error has to say so.
    const auto result = orvexUrl(home, "orvex://start");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("orvex url: no Orvex daemon is running"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace orvex
