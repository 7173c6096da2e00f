#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "base/AtomicFile.h"
#include "channels/FakeBotAPI.h"
#include "channels/WebhookClient.h"
#include "support/MachineClock.h"
#include "support/OrvexCommand.h"
#include "support/PipedProcess.h"
#include "support/TemporaryHome.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using testing::environmentFor;
using testing::PipedProcess;
using testing::TemporaryHome;

TEST(OrvexdTest, SaysItRunsOnTheSimulatedDesktopStartsTheEngineAndStopsCleanlyOnEachSignal) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        TemporaryHome home;
        PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
        const auto first = daemon.readStderrLine();
        ASSERT_TRUE(first);
        EXPECT_NE(first->find("[orvexd] Running on the simulated desktop"), std::string::npos)
            << *first;
        ASSERT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "data").string()));
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
        daemon.sendSignal(signal);
        EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Stopped"));
        EXPECT_TRUE(daemon.waitForStderrContaining("[orvexd] Stopped"));
        EXPECT_EQ(daemon.wait(), 0);
    }
}

// The daemon watches the machine's own clock and zone: a new zone file, and a setting of the
// clock, make it plan the date launchers again.
TEST(OrvexdTest, PlansDateLaunchersAgainWhenTheZoneOrTheClockChanges) {
    if (!std::filesystem::exists(testing::kZoneInfo / "Europe/Berlin")) {
        GTEST_SKIP() << "the time-zone database (tzdata) is not installed";
    }
    TemporaryHome home;
    testing::linkZone(home / "localtime", "Europe/Berlin");
    auto environment = environmentFor(home);
    environment["TZ"] = ":" + (home / "localtime").string();
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environment);
    ASSERT_TRUE(daemon.waitForStderrContaining(
        "The time zone is Europe/Berlin; clock and zone changes are watched"));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));

    testing::linkZone(home / "localtime", "America/New_York");
    EXPECT_TRUE(daemon.waitForStderrContaining(
        "Date launchers planned again: the time zone changed to America/New_York"));
    const bool clockSet = testing::stepClockByOneNanosecond();
    if (clockSet) {
        EXPECT_TRUE(
            daemon.waitForStderrContaining("Date launchers planned again: the clock was set"));
    }
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    if (!clockSet) {
        GTEST_SKIP() << "setting the clock needs CAP_SYS_TIME; the clock watch went untested";
    }
}

TEST(OrvexdTest, DataHomeOptionWinsOverTheEnvironment) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH,
                        {"--platform", "fake", "--data-home", (home / "elsewhere").string()},
                        environmentFor(home));
    EXPECT_TRUE(daemon.waitForStderrContaining("Data home: " + (home / "elsewhere").string()));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
}

TEST(OrvexdTest, LoadsTheUsersDocumentAndKeepsADamagedOneAside) {
    struct Case {
        std::string contents;
        bool damaged;
    };
    const Case cases[] = {
        {R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})", false},
        {R"({"shortcuts": [{"id": 1, "name": "Hel)", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        TemporaryHome home;
        const auto folder = home / "data" / "Orvex2";
        std::filesystem::create_directories(folder);
        writeFileAtomically(folder / "DataStore.json", c.contents);

        PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
        ASSERT_TRUE(daemon.waitForStderrContaining("Secrets are kept in the file store"));
        if (c.damaged) {
            // The user is told in the activity log, with the decoder's reason.
            ASSERT_TRUE(daemon.waitForStderrContaining(
                "[Activity] Engine: " + (folder / "DataStore.json").string() +
                " does not decode ("));
        }
        ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
        daemon.sendSignal(SIGTERM);
        EXPECT_EQ(daemon.wait(), 0);

        // A readable document with content marks the installation as used; a damaged one is
        // kept, byte for byte, under a name that says so.
        EXPECT_EQ(std::filesystem::exists(folder / ".orvexpro-established"), !c.damaged);
        std::optional<std::filesystem::path> kept;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("DataStore.undecodable-")) {
                kept = entry.path();
            }
        }
        EXPECT_EQ(kept.has_value(), c.damaged);
        EXPECT_EQ(readFile(kept.value_or(folder / "DataStore.json")), c.contents);
    }
}

// Folders of ours made earlier with wider permissions are tightened, and the files written in
// them are the owner's alone.
TEST(OrvexdTest, OwnFoldersAreTightenedAndFilesAreOwnerOnly) {
    TemporaryHome home;
    const auto documents = home / "data" / "Orvex2";
    const auto logs = home / "state" / "Logs" / "OrvexPro";
    for (const auto& folder : {documents, logs}) {
        std::filesystem::create_directories(folder);
        std::filesystem::permissions(folder, std::filesystem::perms(0755));
    }
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);

    for (const auto& folder : {documents, logs, home / "data" / "OrvexPro"}) {
        EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms(0700))
            << folder;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(entry.status().permissions(), std::filesystem::perms(0600))
                    << entry.path();
            }
        }
    }
}

TEST(OrvexdTest, ASecondDaemonOnTheSameDataHomeRefusesToStartAndLeavesTheFirstAlone) {
    TemporaryHome home;
    PipedProcess first(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(first.waitForStderrContaining("[Activity] Engine: Started"));
    const auto support = home / "data" / "OrvexPro";
    ASSERT_TRUE(std::filesystem::exists(support / "mcp-bridge.sock"));

    PipedProcess second(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    const auto refusal = second.waitForStderrContaining("already serves this data home");
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->find("another orvexd (pid " + std::to_string(first.pid()) + ")"),
              std::string::npos)
        << *refusal;
    EXPECT_NE(second.wait(), 0);
    for (const char* socket : {"mcp-bridge.sock", "mcp-approval.sock", "orvexd.sock"}) {
        EXPECT_TRUE(std::filesystem::exists(support / socket)) << socket;
    }
    first.sendSignal(SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

// The daemon hosts the channel manager: a Discord bridge posting to the local webhook runs a
// shortcut by name, and the plaintext webhook token of the settings file moves to the secret
// store.
TEST(OrvexdTest, TheLocalWebhookRunsAShortcutByName) {
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(
        home / "data" / "Orvex2" / "DataStore.json",
        R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})");
    const uint16_t port = testing::freeLoopbackPort();
    const auto settings = home / "data" / "Orvex" / "ChannelStore.json";
    std::filesystem::create_directories(settings.parent_path());
    writeFileAtomically(settings, R"({"isGloballyEnabled": true, "webhookPort": )" +
                                      std::to_string(port) +
                                      R"(, "webhookAuthToken": "hook-token-1234",
        "channels": [{"type": "discord", "isEnabled": true, "allowedSenders": ["D1"]}]})");

    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[ChannelManager] Webhook listener ready on port " +
                                               std::to_string(port)));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    const std::string answer = testing::postAndRead(
        port,
        testing::webhookPost("hook-token-1234", R"({"content":"run hello","author":{"id":"D1"}})"));
    EXPECT_EQ(answer.substr(0, answer.find("\r\n")), "HTTP/1.1 200 OK");
    EXPECT_TRUE(daemon.waitForStderrContaining("[Activity] Hello: Triggered manually"));
    daemon.sendSignal(SIGTERM);
    EXPECT_EQ(daemon.wait(), 0);
    EXPECT_EQ(readFile(settings).find("hook-token-1234"), std::string::npos);
}

// A Telegram poll that the Bot API holds open is cancelled by SIGTERM, and the daemon lets it
// report its end on the loop before the loop goes.
TEST(OrvexdTest, StopsCleanlyWhileATelegramPollHangs) {
    TemporaryHome home;
    testing::LoopbackHttpServer api;
    api.setResponder([](const testing::LoopbackHttpServer::Request&) {
        return testing::LoopbackHttpServer::Answer{.hold = true};
    });
    const auto settings = home / "data" / "Orvex" / "ChannelStore.json";
    std::filesystem::create_directories(settings.parent_path());
    writeFileAtomically(settings, R"({"isGloballyEnabled": true, "telegramAPIBaseURL": ")" +
                                      api.url("") + R"(", "channels": [{"type": "telegram",
        "isEnabled": true, "allowedSenders": ["42"], "apiToken": "123:bot-token"}]})");

    PipedProcess daemon(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    ASSERT_TRUE(daemon.waitForStderrContaining("[Activity] Engine: Started"));
    // The first poll starts a second after the start; bounded by the daemon's own pace.
    for (int attempt = 0; attempt < 200 && api.requests().empty(); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_EQ(api.requests().size(), 1u);
    daemon.sendSignal(SIGTERM);
    const auto last = daemon.waitForStderrContaining("[orvexd] Stopped");
    ASSERT_TRUE(last);
    EXPECT_EQ(last->find("leaving"), std::string::npos) << *last;
    EXPECT_EQ(daemon.wait(), 0);
}

// The Bot API forgets a message only when a later poll confirms it. A daemon killed right after
// a run, before its next poll, leaves the message unconfirmed: the next daemon must confirm it
// rather than run it again.
TEST(OrvexdTest, ATelegramMessageRunsOnceWhenTheDaemonIsKilledRightAfterTheRun) {
    TemporaryHome home;
    std::filesystem::create_directories(home / "data" / "Orvex2");
    writeFileAtomically(
        home / "data" / "Orvex2" / "DataStore.json",
        R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})");
    testing::FakeBotAPI api;
    api.add(testing::FakeBotAPI::message(500, 42, "run hello"));
    const auto settings = home / "data" / "Orvex" / "ChannelStore.json";
    std::filesystem::create_directories(settings.parent_path());
    writeFileAtomically(settings, R"({"isGloballyEnabled": true, "telegramAPIBaseURL": ")" +
                                      api.url() + R"(", "channels": [{"type": "telegram",
        "isEnabled": true, "allowedSenders": ["42"], "apiToken": "123:bot-token"}]})");
    const auto pollsReach = [&api](size_t count) {
        // Each poll follows the last one's end by a second; bounded by the daemon's own pace.
        for (int attempt = 0; attempt < 400 && api.requestsTo("getUpdates").size() < count;
             ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return api.requestsTo("getUpdates").size() >= count;
    };

    {
        PipedProcess first(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
        ASSERT_TRUE(first.waitForStderrContaining("[Activity] Hello: Triggered manually"));
        // Killed within the second before its next poll (should a busy machine let that poll
        // out first, the message is confirmed anyway and the run below stays single).
        first.sendSignal(SIGKILL);
        first.wait();
    }
    const size_t pollsBefore = api.requestsTo("getUpdates").size();
    PipedProcess second(ORVEXD_PATH, {"--platform", "fake"}, environmentFor(home));
    // Its second poll starts only once the first one's answer has been handled.
    ASSERT_TRUE(pollsReach(pollsBefore + 2));
    EXPECT_NE(api.requestsTo("getUpdates")[pollsBefore].target.find("offset=501&"),
              std::string::npos);
    second.sendSignal(SIGTERM);
    EXPECT_FALSE(second.waitForStderrContaining("Hello: Triggered"));
    EXPECT_EQ(second.wait(), 0);
}

TEST(OrvexdTest, UnknownPlatformIsRefusedWithAClearError) {
    TemporaryHome home;
    PipedProcess daemon(ORVEXD_PATH, {"--platform", "amiga"}, environmentFor(home));
    const auto line = daemon.waitForStderrContaining("amiga");
    ASSERT_TRUE(line);
    EXPECT_NE(daemon.wait(), 0);
}

}  // namespace
}  // namespace orvex
