#include <gtest/gtest.h>
#include <signal.h>

#include "engine/ControlSocketServer.h"
#include "platform/linux/FileSecretStore.h"
#include "plugins/OrvexKeychain.h"
#include "support/OrvexCommand.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

constexpr const char* kToken = "00112233445566778899AABBCCDDEEFF";

struct CommandResult {
    int status;
    std::string out;
    std::string err;
};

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
    FileSecretStore secrets(FileSecretStore::defaultFile(home.paths()));
    OrvexKeychain::save(secrets, OrvexKeychain::Account::urlSchemeRunToken, kToken);

    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    const auto socket = ControlSocketServer::defaultPath(home.paths());
    ASSERT_TRUE(daemon.waitForStderrContaining("Links are taken on " + socket.string()));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    // The command says what the link did, and the daemon logs it.
    auto result = orvexUrl(home, std::string("orvex://stop?token=") + kToken);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "stopped the engine");
    EXPECT_TRUE(daemon.waitForStderrContaining("Link: stopped the engine"));
    EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Stopped"));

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
        EXPECT_EQ(result.err, error);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(daemon.waitForStderrContaining("Link: no such shortcut \"Nowhere\""));

    // The daemon reads one line per request: a link with a line break is refused whole, never
    // cut short and reported as taken.
    for (const char* link : {"orvex://run?name=Mail\norvex://stop", "orvex://start\r"}) {
        result = orvexUrl(home, link);
        EXPECT_NE(result.status, 0);
        EXPECT_EQ(result.err, "orvex url: the link must not contain line breaks");
        EXPECT_EQ(result.out, "");
    }

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket));
}

TEST(OrvexUrlTest, StopRequestsReachTheDaemonWhoseActivityLinesKeepNoSecret) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    auto result = orvexCommand(home, {"stop"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "ok");

    // The name comes back in an activity entry, which orvexd copies to standard error.
    result = orvexCommand(home, {"stop", "password=hunter2secret"});
    EXPECT_EQ(result.status, 0) << result.err;
    const auto line = daemon.waitForStderrContaining("[Activity] Orvex Control: No shortcut named");
    ASSERT_TRUE(line);
    EXPECT_NE(line->find("named “password=hu…"), std::string::npos) << *line;
    EXPECT_EQ(line->find("hunter2"), std::string::npos) << *line;

    result = orvexCommand(home, {"stop", "two\nlines"});
    EXPECT_NE(result.status, 0);
    EXPECT_EQ(result.err, "orvex stop: a shortcut name has no line breaks");

    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexUrlTest, SaysSoWhenNoDaemonRuns) {
    TemporaryHome home;
    const auto result = orvexUrl(home, "orvex://start");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.err.find("orvex url: no Orvex daemon is running"), std::string::npos)
        << result.err;
    EXPECT_EQ(result.out, "");
}

}  // namespace
}  // namespace orvex
