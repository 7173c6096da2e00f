/*
 * Drives ChannelManager through a run loop whose clock moves only when a test advances it, while
 * HTTP travels over loopback sockets to servers inside the test. A test therefore does two
 * separate things: it advances the clock to make a poll or a timeout due, then turns the loop
 * until the traffic has been handled. Settings are written before the manager is made, because it
 * loads them on creation; tokens and channel changes come next, then start(). Shortcut runs,
 * received messages and log lines collect in the fixture, and secrets go to an in-memory backend
 * that is shared for the length of one test.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

#include "base/AtomicFile.h"
#include "base/LoopDriver.h"
#include "channels/ChannelManager.h"
#include "channels/ChannelReplyQueue.h"
#include "channels/FakeBotAPI.h"
#include "channels/TelegramOffsetFile.h"
#include "channels/TelegramPoller.h"
#include "channels/WebhookClient.h"
#include "secrets/InMemorySecretBackend.h"
#include "secrets/SecretMarker.h"
#include "support/LogCapture.h"
#include "support/LoopWait.h"
#include "support/TemporaryHome.h"
#include "triggers/LoopbackHttpServer.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The digits before the colon are the bot's public id, which the offset file may keep; the part
// after it must stay out of the log and out of that file.
constexpr const char* kBotToken = "123456:AAH-secret-bot-token_0123456789";

// The order of the members matters: the loop is built on the clock, the driver on both, and
// storeFile on home. They are destroyed in reverse, so the managers let go before the loop and the
// clock do.
class ChannelManagerTest : public ::testing::Test {
  protected:
    testing::TemporaryHome home;
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<InMemorySecretBackend> secrets = std::make_shared<InMemorySecretBackend>();
    // Initialised while the fixture is constructed, before SetUp() swaps the shared backend, so it
    // holds the one TearDown() has to put back.
    std::shared_ptr<SecretBackend> previousSecrets = SecretBackend::shared();
    testing::LogCapture log;
    std::filesystem::path storeFile = ChannelManager::defaultStoreFile(home.paths());
    std::vector<EntityID> runs;
    std::vector<std::string> received;

    // Owns each manager that makeManager() hands out, so that TearDown() can still stop and drain
    // one whose pointer in the test has gone out of scope.
    std::vector<std::shared_ptr<ChannelManager>> managers;

    void SetUp() override { SecretBackend::setShared(secrets); }
    void TearDown() override {
        // Polls and replies still under way hand their end to the loop, so it must see them
        // all out before it goes.
        for (const auto& manager : managers) {
            // Some tests have stopped their manager already, so this relies on a second stop()
            // doing no harm. Stopping comes before the wait because a manager still polling would
            // keep starting transfers.
            manager->stop();
            EXPECT_TRUE(
                testing::runLoopUntil(loop, [&] { return manager->liveTransferCount() == 0; }));
        }
        managers.clear();
        SecretBackend::setShared(previousSecrets);
    }

    // Writes the text as given, bypassing the manager, so tests can supply broken or outdated
    // settings. A manager sees it only on creation or on reload(). The temporary stream closes at
    // the end of its statement, so the file is complete on return.
    void writeSettings(const std::string& text) {
        std::filesystem::create_directories(storeFile.parent_path());
        std::ofstream(storeFile) << text;
    }

    // The settings are loaded, and plain tokens moved, inside create(), before the callbacks below
    // are set; the callbacks are in place by the time a test calls start(). They write into this
    // fixture, so a manager must be stopped before the fixture goes.
    std::shared_ptr<ChannelManager> makeManager() {
        auto manager = ChannelManager::create(loop, storeFile);
        managers.push_back(manager);
        manager->onRunShortcut = [this](EntityID id) { runs.push_back(id); };
        manager->onMessageReceived = [this](const ChannelMessage& message) {
            received.push_back(message.sender + ": " + message.text);
        };
        return manager;
    }

    // Turns one channel on for `allowed` senders and the whole store on.
    static void enable(ChannelManager& manager, ChannelType type, std::vector<std::string> allowed,
                       std::optional<std::string> outgoing = std::nullopt) {
        // Edits a copy, so fields not named here keep their values, and nothing takes effect until
        // updateConfig(), which also saves the file. The settings must have an entry for this
        // type, since the result is dereferenced unchecked.
        ChannelConfig config = *manager.config(type);
        config.isEnabled = true;
        config.allowedSenders = std::move(allowed);
        // Leaving out the argument clears an outgoing hook that was set earlier.
        config.outgoingWebhookURL = std::move(outgoing);
        manager.updateConfig(config);
    }

    static DataStore document() {
        DataStore store;
        store.shortcuts.push_back(Shortcut{.id = 7, .name = "Morning"});
        return store;
    }

    // Reads the file anew on each call, so it shows what was saved and not what the manager holds
    // in memory. Missing or malformed JSON throws, which fails the test.
    nlohmann::json storedSettings() const {
        std::ifstream file(storeFile);
        return nlohmann::json::parse(file);
    }

    // Sees only the lines logged so far, so it belongs after the last step that might log the
    // secret.
    void expectNoLineContains(const std::string& secret) const {
        for (const std::string& line : log.lines()) {
            EXPECT_THAT(line, ::testing::Not(HasSubstr(secret)));
        }
    }
};

TEST_F(ChannelManagerTest, PlainTokensInTheSettingsFileMoveToTheSecretStore) {
    // Telegram's token has a blank on either side and slack's is nothing but blanks. The first
    // must be stored trimmed; the second must leave the file without making an entry in the secret
    // store, which is why the whole contents are compared below.
    writeSettings(R"({"channels":[{"type":"telegram","isEnabled":true,"apiToken":" )" +
                  std::string(kBotToken) +
                  R"( "},{"type":"slack","apiToken":"   "}],"webhookAuthToken":"hook"})");
    const auto manager = makeManager();

    EXPECT_EQ(secrets->contents(),
              (std::map<std::string, std::string>{{"channel-telegram-api-token", kBotToken},
                                                  {"channel-webhook-auth-token", "hook"}}));
    const nlohmann::json stored = storedSettings();
    EXPECT_EQ(stored["channels"][0]["apiToken"], SecretMarker::keychain);
    EXPECT_FALSE(stored["channels"][1].contains("apiToken"));
    EXPECT_EQ(stored["webhookAuthToken"], SecretMarker::keychain);
    // writeSettings() sets no permissions, so under a usual umask the owner-only modes come from
    // the manager's own save.
    EXPECT_EQ(std::filesystem::status(storeFile).permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(std::filesystem::status(storeFile.parent_path()).permissions(),
              std::filesystem::perms(0700));
    // The file holds only the marker by now, so this answer has to come from the secret store.
    EXPECT_EQ(manager->apiToken(ChannelType::telegram), kBotToken);
    EXPECT_EQ(log.count("[ChannelManager] Migrated channel tokens into the secret store"), 1u);
    expectNoLineContains(kBotToken);
}

TEST_F(ChannelManagerTest, AnUnreadableSettingsFileGivesTheDefaultsAndIsKept) {
    writeSettings("{not json");
    const auto manager = makeManager();
    EXPECT_EQ(manager->channelStore(), ChannelStore{});
    // Compares the raw text because storedSettings() would throw on it. Saving the defaults at
    // load would have destroyed what the user could still repair.
    std::ifstream file(storeFile);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "{not json");
}

TEST_F(ChannelManagerTest, AnEntryOfUnknownTypeIsLoggedAndTheOtherChannelsStillRun) {
    // The port is picked at run time so that the listener does not collide with whatever else is
    // using the machine.
    writeSettings(R"({"isGloballyEnabled":true,"webhookPort":)" +
                  std::to_string(testing::freeLoopbackPort()) +
                  R"(,"channels":[{"type":"sms","isEnabled":true},
                                  {"type":"slack","isEnabled":true,"allowedSenders":["U1"]}]})");
    const auto manager = makeManager();
    manager->start(document());
    // The listener is up because slack is enabled and valid; the bad entry before it in the list
    // costs only itself.
    EXPECT_TRUE(manager->webhookListenerPort());
    ASSERT_EQ(manager->settingsProblems().size(), 1u);
    EXPECT_EQ(log.count("[ChannelManager] Channel settings ChannelStore.json: channels[0].type: "),
              1u);
    // A change saved meanwhile keeps the entry for the user to correct.
    enable(*manager, ChannelType::slack, {"U1", "U2"});
    // The entry stood at index 0 in the text above and comes back at index 1, so positions in a
    // saved file can differ from those the user wrote.
    EXPECT_EQ(storedSettings()["channels"][1]["type"], "sms");
}

TEST_F(ChannelManagerTest, SettingATokenKeepsOnlyTheMarkerInTheFile) {
    const auto manager = makeManager();
    manager->setAPIToken(std::string("  ") + kBotToken + "\n", ChannelType::telegram);
    EXPECT_EQ(secrets->load("channel-telegram-api-token"), kBotToken);
    // With no settings file the manager starts from the default channel list, where telegram is at
    // index 2.
    EXPECT_EQ(storedSettings()["channels"][2]["apiToken"], SecretMarker::keychain);

    // A token of blanks counts as none: both the secret and the marker go. A marker left behind
    // would point at a secret that no longer exists.
    manager->setAPIToken(" ", ChannelType::telegram);
    EXPECT_EQ(secrets->load("channel-telegram-api-token"), std::nullopt);
    EXPECT_FALSE(storedSettings()["channels"][2].contains("apiToken"));
}

TEST_F(ChannelManagerTest, GloballyDisabledStartsNothing) {
    const auto manager = makeManager();
    manager->start(document());
    // isRunning() tells whether start() was called, not whether an adapter is at work: here it is
    // true with no listener and no timer.
    EXPECT_TRUE(manager->isRunning());
    EXPECT_EQ(manager->webhookListenerPort(), std::nullopt);
    EXPECT_THAT(log.lines(),
                ElementsAre("[ChannelManager] Globally disabled — not starting adapters"));
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ChannelManagerTest, IMessageSaysWhyItIsUnavailable) {
    writeSettings(
        R"({"isGloballyEnabled":true,"channels":[{"type":"iMessage","isEnabled":true}]})");
    const auto manager = makeManager();
    manager->start(document());
    EXPECT_THAT(log.lines(),
                ::testing::Contains("[ChannelManager] iMessage adapter unavailable: iMessage needs "
                                    "the Messages application, which this system does not have; "
                                    "Telegram or the local webhook can take messages instead"));
    // An adapter that cannot work must not leave a timer behind that would keep retrying.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ChannelManagerTest, TelegramRunsShortcutsForAllowedChatsAndAnswersEveryChat) {
    testing::FakeBotAPI api;
    // Three outcomes in one answer: 500 is an allowed chat with a command, which runs and is
    // confirmed; 501 is a chat not on the list, which is refused with a reply; 502 is an allowed
    // chat without a command, which gets silence. That makes two replies for three updates. Update
    // 502 also has no "from", so a missing sender name must not stop the batch.
    api.addUpdates(R"([
        {"update_id":500,"message":{"text":"run morning","chat":{"id":42},"from":{"first_name":"Ann"}}},
        {"update_id":501,"message":{"text":"run Morning","chat":{"id":66},"from":{"first_name":"Eve"}}},
        {"update_id":502,"message":{"text":"hello","chat":{"id":42}}}])");
    writeSettings(
        R"({"isGloballyEnabled":true,"telegramAPIBaseURL":")" + api.server.url("") +
        R"(","channels":[{"type":"telegram","isEnabled":true,"allowedSenders":["42"]}]})");
    const auto manager = makeManager();
    // Has to come before start(), because a telegram channel without a token gets no adapter.
    manager->setAPIToken(kBotToken, ChannelType::telegram);
    manager->start(document());

    // Nothing is asked before the first pause is over.
    EXPECT_THAT(api.server.requests(), IsEmpty());
    // Makes the first poll due. The transfer itself is real traffic, which the clock does not
    // move, so the loop has to be turned until both replies have arrived.
    driver.advance(1s);
    ASSERT_TRUE(
        testing::runLoopUntil(loop, [&] { return api.requestsTo("sendMessage").size() == 2; }));

    EXPECT_THAT(runs, ElementsAre(7));
    // Only the message that ran a shortcut is handed on; the refused chat and the plain "hello"
    // are not.
    EXPECT_THAT(received, ElementsAre("42: run morning"));
    const auto polls = api.requestsTo("getUpdates");
    ASSERT_EQ(polls.size(), 1u);
    EXPECT_EQ(polls[0].method, "GET");
    EXPECT_EQ(polls[0].target, "/bot" + std::string(kBotToken) + "/getUpdates?offset=0&timeout=30");
    std::vector<nlohmann::json> replies;
    for (const auto& reply : api.requestsTo("sendMessage")) {
        EXPECT_EQ(reply.target, "/bot" + std::string(kBotToken) + "/sendMessage");
        EXPECT_EQ(reply.headers.at("content-type"), "application/json");
        replies.push_back(nlohmann::json::parse(reply.body));
    }
    // The two replies travel at once, so they may arrive in either order.
    EXPECT_THAT(replies,
                ::testing::UnorderedElementsAre(
                    nlohmann::json{{"chat_id", "42"}, {"text", "Running 'Morning'."}},
                    nlohmann::json{{"chat_id", "66"}, {"text", "Sender not authorized."}}));

    // The next poll starts a second after this one ended, past the updates already seen.
    driver.advance(1s);
    ASSERT_TRUE(
        testing::runLoopUntil(loop, [&] { return api.requestsTo("getUpdates").size() == 2; }));
    // The offset is the highest id seen plus one, 502 + 1 = 503. Refused and ignored updates count
    // too, or they would come back with the next poll.
    EXPECT_THAT(api.requestsTo("getUpdates")[1].target, HasSubstr("getUpdates?offset=503&"));

    EXPECT_EQ(log.count("[ChannelManager] Telegram adapter started (long polling)"), 1u);
    EXPECT_EQ(log.count("[ChannelManager] Telegram from Ann (42): run morning"), 1u);
    EXPECT_EQ(log.count("[ChannelManager] Sender '66' not in allowed list for telegram"), 1u);
    expectNoLineContains(kBotToken);
    // Looks for a piece of the token as well, since a shortened or escaped token would slip past
    // the comparison with the whole.
    expectNoLineContains("AAH-secret");
}

TEST_F(ChannelManagerTest, TelegramWithoutATokenStartsNothing) {
    writeSettings(R"({"isGloballyEnabled":true,"channels":[{"type":"telegram","isEnabled":true,
                     "allowedSenders":["42"],"apiToken":"__ORVEX_KEYCHAIN__"}]})");
    const auto manager = makeManager();
    manager->start(document());
    // The file's marker promises a token but the secret store is empty, so no poll is set up. The
    // channel still counts as enabled in the start line, which reports settings and not working
    // adapters.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    EXPECT_EQ(log.count("[ChannelManager] Telegram adapter"), 0u);
    EXPECT_EQ(log.count("[ChannelManager] Started (1 channel(s) enabled)"), 1u);
}

TEST_F(ChannelManagerTest, AFailingBotAPIIsAskedAgainFromTheSameOffset) {
    // Answers each request with 502, so no update arrives and the offset has no reason to move
    // from 0.
    testing::LoopbackHttpServer server(502);
    writeSettings(
        R"({"isGloballyEnabled":true,"telegramAPIBaseURL":")" + server.url("") +
        R"(","channels":[{"type":"telegram","isEnabled":true,"allowedSenders":["42"]}]})");
    const auto manager = makeManager();
    manager->setAPIToken(kBotToken, ChannelType::telegram);
    manager->start(document());
    for (size_t poll = 1; poll <= 2; ++poll) {
        driver.advance(1s);
        // Once the answer is in, only the pause before the next poll is left.
        ASSERT_TRUE(testing::runLoopUntil(loop, [&] {
            // The server records a request before the loop has handled its answer. Without the
            // deadline check the next advance could come before the following pause is set, and no
            // second poll would start.
            return server.requests().size() == poll && loop.nextDeadline() == clock.now() + 1s;
        }));
    }
    EXPECT_THAT(server.requestLines(), ElementsAre(HasSubstr("offset=0&"), HasSubstr("offset=0&")));
    // The user sees why in `orvex channel list`; the log hears of it once.
    EXPECT_EQ(manager->activity(ChannelType::telegram).lastError,
              "Telegram poll failed: the Bot API answered HTTP 502");
    EXPECT_EQ(log.count("[ChannelManager] Telegram poll failed: the Bot API answered HTTP 502"),
              1u);
    // Stopping during a pause has to cancel the timer of the next poll, the only one left at this
    // point.
    manager->stop();
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    expectNoLineContains(kBotToken);
}

class TelegramChannelTest : public ChannelManagerTest {
  protected:
    testing::FakeBotAPI api;
    // Counts getUpdates requests over the whole test and not per manager, because the fake API
    // keeps its request list when a second manager takes over. Poll number n is therefore at index
    // n - 1.
    size_t polls = 0;

    // The base goes first so that the in-memory backend is shared before any manager is made. The
    // file is written here and loaded later by startManager(), which leaves a test room to prepare
    // updates or an offset file.
    void SetUp() override {
        ChannelManagerTest::SetUp();
        writeSettings(
            R"({"isGloballyEnabled":true,"telegramAPIBaseURL":")" + api.url() +
            R"(","channels":[{"type":"telegram","isEnabled":true,"allowedSenders":["42"]}]})");
    }

    // A manager as a starting daemon makes it, its bot token in the secret store.
    std::shared_ptr<ChannelManager> startManager() {
        auto manager = makeManager();
        manager->setAPIToken(kBotToken, ChannelType::telegram);
        manager->start(document());
        return manager;
    }

    // Lets the next poll start and waits until its answer has been handled (the pause before
    // the following one is then all that is left).
    void poll() {
        // Raised before the clock moves, because the wait below compares it with the requests
        // including the one about to start. Tests that mix poll() with their own advances would
        // put the two out of step.
        ++polls;
        driver.advance(TelegramPoller::kPause);
        ASSERT_TRUE(testing::runLoopUntil(loop, [&] {
            return api.requestsTo("getUpdates").size() == polls &&
                   loop.nextDeadline() == clock.now() + TelegramPoller::kPause;
        }));
    }

    std::filesystem::path offsetFile() const {
        return TelegramOffsetFile::besideSettings(storeFile);
    }
};

// The Bot API forgets a message only when a later poll passes its id, so the offset has to
// outlive the daemon: a restart right after a run must not run the message again.
TEST_F(TelegramChannelTest, ARestartBetweenPollsRunsEachMessageOnce) {
    api.add(testing::FakeBotAPI::message(500, 42, "run Morning"));
    {
        const auto first = startManager();
        poll();
        EXPECT_THAT(runs, ElementsAre(7));
        first->stop();
        // The fixture still owns the first manager, so leaving this block does not destroy it.
        // Stopping it and waiting for its transfers is what keeps it from polling or saving an
        // offset beside the second one.
        ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return first->liveTransferCount() == 0; }));
    }
    // Shares nothing with the first manager but the files and the secret store, so asking from 501
    // (500 + 1) shows that the offset was read from disk.
    const auto second = startManager();
    poll();
    EXPECT_THAT(api.requestsTo("getUpdates")[1].target, HasSubstr("getUpdates?offset=501&"));
    EXPECT_THAT(runs, ElementsAre(7));

    // The file names the bot by its public id and keeps nothing else of the token.
    EXPECT_EQ(nlohmann::json::parse(readFile(offsetFile())),
              (nlohmann::json{{"bot", "123456"}, {"offset", 501}}));
    EXPECT_EQ(readFile(offsetFile()).find("AAH-secret"), std::string::npos);
    EXPECT_EQ(std::filesystem::status(offsetFile()).permissions(), std::filesystem::perms(0600));
}

// An offset kept for another bot would hide the new bot's first updates.
TEST_F(TelegramChannelTest, AReloadChangingOnlySendersKeepsPollingAndDisablingStopsIt) {
    const auto manager = startManager();
    poll();
    nlohmann::json settings = storedSettings();
    // The stored settings carry the token's marker, so the rewritten file still leads to the same
    // token and the list of senders is the only difference that reload() can find.
    settings["channels"][0]["allowedSenders"].push_back("66");
    writeSettings(settings.dump());
    EXPECT_THAT(manager->reload().restarted, IsEmpty());
    EXPECT_THAT(manager->config(ChannelType::telegram)->allowedSenders, ElementsAre("42", "66"));
    // The one timer is the pause before the next poll: the poller went on undisturbed while the
    // new list came into force.
    EXPECT_EQ(loop.activeTimerCount(), 1u);

    settings["channels"][0]["isEnabled"] = false;
    writeSettings(settings.dump());
    // The list names adapters whose state changed, so telegram appears in it although it was
    // stopped and not started again.
    EXPECT_THAT(manager->reload().restarted, ElementsAre("telegram"));
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(TelegramChannelTest, AnOffsetKeptForAnotherBotIsNotUsed) {
    std::filesystem::create_directories(offsetFile().parent_path());
    // Bot 999 is not the 123456 of the token in use. Taking over its 9000 would make the first
    // poll ask past update 500, and that message would not run.
    writeFileAtomically(offsetFile(), R"({"bot": "999", "offset": 9000})");
    api.add(testing::FakeBotAPI::message(500, 42, "run Morning"));
    const auto manager = startManager();
    poll();
    EXPECT_THAT(api.requestsTo("getUpdates")[0].target, HasSubstr("getUpdates?offset=0&"));
    EXPECT_THAT(runs, ElementsAre(7));
}

// An id the offset cannot pass comes back with every poll; it must not run every time.
TEST_F(TelegramChannelTest, UpdatesNoOffsetCanConfirmAreSkippedAndReportedOnce) {
    // Only 7 can be confirmed, by asking from 8. The largest int64 value has no successor to ask
    // from, 18446744073709551615 does not fit an int64 at all, and the last update has no id,
    // which the log shows as "none".
    api.add(testing::FakeBotAPI::message(7, 42, "run Morning"));
    api.add(testing::FakeBotAPI::message(std::numeric_limits<int64_t>::max(), 42, "run Morning"));
    api.addUpdates(
        R"([{"update_id":18446744073709551615,"message":{"text":"run Morning","chat":{"id":42}}},
                {"message":{"text":"run Morning","chat":{"id":42}}}])");
    const auto manager = startManager();
    // Several rounds, because both a repeated run and a repeated log line would show only when the
    // same updates come back.
    for (int round = 0; round < 3; ++round) {
        poll();
    }
    EXPECT_THAT(runs, ElementsAre(7));
    EXPECT_THAT(api.requestsTo("getUpdates")[2].target, HasSubstr("getUpdates?offset=8&"));
    for (const char* id : {"9223372036854775807", "18446744073709551615", "none"}) {
        EXPECT_EQ(log.count(std::string("[ChannelManager] Telegram update ") + id +
                            " skipped: the poll offset cannot confirm it, so the Bot API would "
                            "send it again with every poll"),
                  1u)
            << id;
    }
}

// Without the offset on disk a run could repeat after a restart, so nothing runs until it is.
TEST_F(TelegramChannelTest, MessagesWaitWhileTheOffsetCannotBeSaved) {
    api.add(testing::FakeBotAPI::message(500, 42, "run Morning"));
    // A directory where the file belongs makes each attempt to save the offset fail, even for a
    // user whom file permissions would not stop.
    std::filesystem::create_directories(offsetFile());
    const auto manager = startManager();
    poll();
    poll();
    EXPECT_THAT(runs, IsEmpty());
    EXPECT_EQ(log.count("[ChannelManager] Telegram messages held back until the poll offset can "
                        "be saved (so that none runs twice): "),
              1u);
    // Works because the directory is empty. From here saving succeeds, so the held message runs
    // once, and the fourth poll, index 3, already asks from 501.
    std::filesystem::remove(offsetFile());
    poll();
    poll();
    EXPECT_THAT(runs, ElementsAre(7));
    EXPECT_THAT(api.requestsTo("getUpdates")[3].target, HasSubstr("getUpdates?offset=501&"));
}

// Anyone can write to a bot; each refusal is a reply, and replies must not become a thread each.
TEST_F(TelegramChannelTest, AFloodOfRefusalsSendsAFewRepliesAtOnceAndDropsTheExcess) {
    // None of the 300 may run anything, yet each would earn a refusal. The Bot API hands out at
    // most 100 updates per call, hence the three polls below.
    for (int64_t id = 1; id <= 300; ++id) {
        api.add(testing::FakeBotAPI::message(id, 66, "run Morning"));
    }
    // Set before the start so that no reply completes and frees its place. With 4 being sent and
    // 256 waiting, 300 - 260 = 40 replies are dropped, and the log mentions it once.
    api.holdReplies = true;
    const auto manager = startManager();
    for (int round = 0; round < 3; ++round) {
        poll();
    }
    EXPECT_THAT(runs, IsEmpty());
    ASSERT_TRUE(
        testing::runLoopUntil(loop, [&] { return api.requestsTo("sendMessage").size() == 4; }));
    // Replies still waiting in the queue are not transfers, and poll() returns during a pause, so
    // the ones being sent are all that is counted here.
    EXPECT_EQ(manager->liveTransferCount(), ChannelReplyQueue::kMaxSending);
    EXPECT_EQ(log.count("[ChannelManager] Too many replies at once: 256 are waiting, so further "
                        "replies are dropped until they have gone"),
              1u);
}

TEST_F(ChannelManagerTest, RepliesGoToEachChannelsOutgoingHookInItsShape) {
    testing::LoopbackHttpServer hooks;
    const auto manager = makeManager();
    for (ChannelType type : {ChannelType::slack, ChannelType::discord, ChannelType::teams}) {
        enable(*manager, type, {"x"}, hooks.url("/" + std::string(rawWord(type))));
    }
    enable(*manager, ChannelType::whatsApp, {"x"}, hooks.url("/whatsApp"));
    for (ChannelType type : {ChannelType::slack, ChannelType::discord, ChannelType::teams,
                             ChannelType::whatsApp, ChannelType::signal}) {
        // The manager was not started: sending a reply needs only the channel's settings. WhatsApp
        // has a hook configured and signal has none, yet both must end in the log line and not in
        // a request.
        manager->sendReply(ChannelMessage{.channelType = type, .sender = "x"}, "Done.");
    }
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return manager->liveTransferCount() == 0; }));

    std::map<std::string, nlohmann::json> bodies;
    for (const auto& request : hooks.requests()) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.headers.at("content-type"), "application/json");
        bodies[request.target] = nlohmann::json::parse(request.body);
    }
    // Comparing the whole map also proves that /whatsApp received nothing.
    EXPECT_EQ(bodies, (std::map<std::string, nlohmann::json>{
                          {"/slack", {{"text", "Done."}}},
                          {"/discord", {{"text", "Done."}}},
                          {"/teams", {{"@type", "MessageCard"}, {"text", "Done."}}},
                      }));
    EXPECT_EQ(log.count("[ChannelManager] Reply not natively supported for whatsApp — use "
                        "external bridge"),
              1u);
    EXPECT_EQ(log.count("[ChannelManager] Reply not natively supported for signal — use "
                        "external bridge"),
              1u);
}

class ChannelWebhookTest : public ChannelManagerTest {
  protected:
    testing::LoopbackHttpServer outgoing;
    // A second owner beside managers, so the manager outlives managers.clear() in TearDown(). It
    // goes with this fixture's members, which are destroyed before the base's loop.
    std::shared_ptr<ChannelManager> manager;
    std::string token;
    uint16_t port = 0;

    void SetUp() override {
        ChannelManagerTest::SetUp();
        // Without a "channels" key the default list stands, with slack at index 3, which the
        // reload test below relies on. Slack is enabled before start() so that the listener has a
        // channel to serve.
        writeSettings(R"({"isGloballyEnabled":true,"webhookPort":)" +
                      std::to_string(testing::freeLoopbackPort()) + "}");
        manager = makeManager();
        enable(*manager, ChannelType::slack, {"U1"}, outgoing.url("/slack-hook"));
        manager->start(document());
        ASSERT_TRUE(manager->webhookListenerPort());
        port = *manager->webhookListenerPort();
        // Read after start(), since the settings name no token and the listener makes one when it
        // starts.
        token = manager->resolvedWebhookAuthToken().value_or("");
    }

    // Lets the listener accept and read what the client has sent so far.
    void pump() {
        // Accepting, reading and running the posted tasks can each need a turn of their own, hence
        // several rounds. The short waits are real time; the loop's clock stays where it is, so
        // pumping brings no timeout closer.
        for (int round = 0; round < 5; ++round) {
            loop.pollDescriptors(5ms);
            driver.runUntilIdle();
        }
    }
};

TEST_F(ChannelWebhookTest, TheListenerMakesItsTokenAndKeepsItInTheSecretStore) {
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(secrets->load("channel-webhook-auth-token"), token);
    EXPECT_EQ(storedSettings()["webhookAuthToken"], SecretMarker::keychain);
    EXPECT_EQ(log.count("[ChannelManager] Webhook listener ready on port " + std::to_string(port)),
              1u);
    expectNoLineContains(token);
}

TEST_F(ChannelWebhookTest, AnAllowedSlackSenderRunsAShortcutAndGetsTheReplyOnTheOutgoingHook) {
    testing::WebhookClient client(port);
    client.send(testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U1"}})"));
    // The answer says only that the request was taken (11 is the length of its body). What became
    // of the command travels separately, as a POST to the outgoing hook.
    EXPECT_EQ(client.answer(loop),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
              "11\r\nConnection: close\r\n\r\n{\"ok\":true}");
    EXPECT_THAT(runs, ElementsAre(7));
    ASSERT_TRUE(testing::runLoopUntil(loop, [&] { return outgoing.requests().size() == 1; }));
    EXPECT_EQ(outgoing.requests()[0].target, "/slack-hook");
    EXPECT_EQ(nlohmann::json::parse(outgoing.requests()[0].body),
              (nlohmann::json{{"text", "Running 'Morning'."}}));
    EXPECT_EQ(log.count("[ChannelManager] Webhook slack: run Morning"), 1u);
}

TEST_F(ChannelWebhookTest, UnknownSendersAndWrongSecretsRunNothing) {
    {
        testing::WebhookClient client(port);
        client.send(
            testing::webhookPost("wrong", R"({"event":{"text":"run Morning","user":"U1"}})"));
        // The reason phrase stays "Bad Request" for 401, 408 and 413 as well as 400, so a client
        // has to go by the number.
        EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 401 Bad Request\r\n"));
    }
    {
        testing::WebhookClient client(port);
        client.send(testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U9"}})"));
        // The token was right, so the request is accepted although its sender is refused. The HTTP
        // answer does not tell the caller whether anything ran.
        EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    }
    EXPECT_THAT(runs, IsEmpty());
    EXPECT_EQ(log.count("[ChannelManager] Sender 'U9' not in allowed list for slack"), 1u);
}

TEST_F(ChannelWebhookTest, ARequestSplitOverSeveralReadsIsReadWhole) {
    const std::string request =
        testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U1"}})");
    testing::WebhookClient client(port);
    for (size_t start = 0; start < request.size(); start += 17) {
        client.send(std::string_view(request).substr(start, 17));
        // Turning the loop after each piece makes the listener read it alone; sent in one go, the
        // pieces could arrive as a single read. At 17 bytes the cuts fall inside header lines and
        // inside the JSON.
        pump();
    }
    EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(runs, ElementsAre(7));
}

TEST_F(ChannelWebhookTest, OversizeAndMalformedRequestsAreRefusedBeforeAnythingRuns) {
    {
        testing::WebhookClient client(port);
        // The declared length alone is enough for the refusal: only the first few bytes of the
        // body are sent, so waiting for the rest would end in a timeout.
        client.send("POST /webhook HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Length: 70000\r\n\r\n{\"event\":");
        EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 413 Bad Request\r\n"));
    }
    {
        testing::WebhookClient client(port);
        // The header never ends and no length is declared, so the limit has to apply to the bytes
        // gathered so far.
        client.send("POST /webhook HTTP/1.1\r\nX-" + std::string(70000, 'a'));
        EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 413 Bad Request\r\n"));
    }
    {
        testing::WebhookClient client(port);
        client.send("hello\r\n\r\n");
        EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 400 Bad Request\r\n"));
    }
    {
        testing::WebhookClient client(port);
        // Carries the right token, so the refusal is about the encoding alone. Reading the chunk
        // sizes as part of the body would give broken JSON, and the text tells the sender what to
        // use instead.
        client.send("POST /webhook HTTP/1.1\r\nAuthorization: Bearer " + token +
                    "\r\nTransfer-Encoding: chunked\r\n\r\n5\r\n{\"a\":\r\n0\r\n\r\n");
        const std::string answer = client.answer(loop);
        EXPECT_THAT(answer, StartsWith("HTTP/1.1 501 "));
        EXPECT_THAT(answer, ::testing::EndsWith("\r\n\r\nTransfer-Encoding (chunked) is not "
                                                "supported: send the body with a Content-Length"));
    }
    EXPECT_THAT(runs, IsEmpty());
}

// Connections that send a byte and wait must not keep a real request out: it waits in the
// backlog (never reset) until the oldest of them has had its time and gives way.
TEST_F(ChannelWebhookTest, ConnectionsThatOnlyHoldASlotGiveWayToARealRequest) {
    std::vector<std::unique_ptr<testing::WebhookClient>> holders;
    // Fills all 32 slots. One byte each makes them look like requests under way, so they cannot be
    // told from slow but honest clients except by time.
    for (int i = 0; i < 32; ++i) {
        holders.push_back(std::make_unique<testing::WebhookClient>(port));
        holders.back()->send("P");
    }
    pump();
    driver.advance(1s);
    testing::WebhookClient real(port);
    real.send(testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U1"}})"));
    pump();
    // The holders are one second old here, which is too young to give way; the request has a
    // connection in the backlog but no slot yet.
    EXPECT_FALSE(real.heardBack());
    EXPECT_THAT(runs, IsEmpty());

    // Brings the holders to two seconds, the age at which one may be dropped while others wait for
    // a slot.
    driver.advance(1s);
    EXPECT_THAT(real.answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(runs, ElementsAre(7));
    // The holder that waited longest gave way, and was told why.
    EXPECT_THAT(holders[0]->answer(loop),
                ::testing::EndsWith("\r\n\r\nToo many connections at once: try again"));
    // One waiting request costs one holder: the second oldest keeps its slot although it is just
    // as old.
    EXPECT_FALSE(holders[1]->heardBack());
}

// More requests than slots at once: the ones beyond wait their turn rather than being reset.
TEST_F(ChannelWebhookTest, RequestsBeyondTheLimitWaitTheirTurn) {
    std::vector<std::unique_ptr<testing::WebhookClient>> clients;
    // Eight more than the 32 slots. The clock is not advanced, so the waiting ones get in because
    // earlier requests finish and not because a connection is dropped for its age.
    for (int i = 0; i < 40; ++i) {
        clients.push_back(std::make_unique<testing::WebhookClient>(port));
        clients.back()->send(
            testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U1"}})"));
    }
    for (auto& client : clients) {
        EXPECT_THAT(client->answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    }
    // The same command 40 times gives 40 runs: equal requests are not merged.
    EXPECT_EQ(runs.size(), 40u);
}

TEST_F(ChannelWebhookTest, ASlowClientTimesOutOnTheLoopClock) {
    testing::WebhookClient slow(port);
    // Lacks the blank line that ends the header, so the listener keeps waiting for more.
    slow.send("POST /webhook HTTP/1.1\r\nAuthorization: Bearer " + token + "\r\n");
    pump();
    // Far beyond the two seconds of the crowded case, yet the connection stays, because there are
    // free slots and nobody needs its place.
    driver.advance(9s);
    pump();
    // Another client is served meanwhile.
    {
        testing::WebhookClient quick(port);
        quick.send(testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U1"}})"));
        EXPECT_THAT(quick.answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    }
    // Completes 9 + 1 = 10 seconds, the limit for a whole request.
    driver.advance(1s);
    EXPECT_THAT(slow.answer(loop), StartsWith("HTTP/1.1 408 Bad Request\r\n"));
    EXPECT_THAT(runs, ElementsAre(7));
}

TEST_F(ChannelWebhookTest, AReloadThatAddsASenderKeepsTheListenerAndTheNewSenderRuns) {
    nlohmann::json settings = storedSettings();
    // Index 3 is slack, which SetUp() enabled for U1 alone; U2 is known only through this edit of
    // the file.
    settings["channels"][3]["allowedSenders"].push_back("U2");
    writeSettings(settings.dump());

    const ChannelReload reload = manager->reload();
    EXPECT_THAT(reload.restarted, IsEmpty());
    // The same port and an empty list together show that the listener was left open, so clients
    // connecting during a reload are not turned away.
    EXPECT_EQ(manager->webhookListenerPort(), port);
    testing::WebhookClient client(port);
    client.send(testing::webhookPost(token, R"({"event":{"text":"run Morning","user":"U2"}})"));
    EXPECT_THAT(client.answer(loop), StartsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_THAT(runs, ElementsAre(7));
    EXPECT_EQ(manager->activity(ChannelType::slack).lastSender, "U2");
}

TEST_F(ChannelWebhookTest, AReloadRestartsOnlyWhatChangedAndKeepsAnUnreadableFilesSettings) {
    nlohmann::json settings = storedSettings();
    // The running listener still holds the first port, so the free one found here is a different
    // one.
    const uint16_t otherPort = testing::freeLoopbackPort();
    settings["webhookPort"] = otherPort;
    writeSettings(settings.dump());
    EXPECT_THAT(manager->reload().restarted, ElementsAre("webhook"));
    EXPECT_EQ(manager->webhookListenerPort(), otherPort);

    writeSettings("{not json");
    const ChannelReload unreadable = manager->reload();
    // Unlike a manager being created, which falls back to the defaults, a running one keeps the
    // settings in force: a typing mistake in the file must not switch the channels off.
    EXPECT_TRUE(unreadable.unreadable);
    EXPECT_THAT(unreadable.restarted, IsEmpty());
    EXPECT_EQ(manager->webhookListenerPort(), otherPort);
    EXPECT_TRUE(manager->config(ChannelType::slack)->isEnabled);

    // Built from the last readable settings, port included, so the global switch is the only
    // change; the listener closes and is reported under the same word as a restart.
    settings["isGloballyEnabled"] = false;
    writeSettings(settings.dump());
    EXPECT_THAT(manager->reload().restarted, ElementsAre("webhook"));
    EXPECT_EQ(manager->webhookListenerPort(), std::nullopt);
}

TEST_F(ChannelWebhookTest, StopClosesTheListener) {
    manager->stop();
    EXPECT_FALSE(manager->isRunning());
    // The client connects in its constructor, so a closed port shows up as an exception there.
    EXPECT_THROW(testing::WebhookClient client(port), std::runtime_error);
    EXPECT_EQ(log.count("[ChannelManager] Stopped all adapters"), 1u);
}

}  // namespace
}  // namespace orvex
