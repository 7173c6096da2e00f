/*
 * Runs the real `orvex` and `orvexd` programs in a temporary home to test how messaging channels
 * are set up and used. Without a daemon the `channel` commands edit the settings file themselves;
 * with one, the change reaches the running channels, and a message sent over loopback HTTP must
 * run the shortcut "Hello" or be refused according to its sender. The fixture writes the document
 * before each test, and a test writes its channel settings before it starts the daemon, which logs
 * to stderr what the tests wait for. Tokens go in through standard input and must not turn up in
 * the settings file or the log.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "base/AtomicFile.h"
#include "channels/FakeBotAPI.h"
#include "channels/WebhookClient.h"
#include "support/OrvexCommand.h"

namespace orvex {
namespace {

using testing::CommandResult;
using testing::environmentFor;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PipedProcess;
using testing::TemporaryHome;

// The tests search the settings file and the daemon's stderr for a piece of this value. If the
// token is changed, those searches have to change with it, or they pass without checking anything.
constexpr const char* kBotToken = "123456:AAH-secret-bot-token";

// One shortcut, "Hello", for a chat to run.
constexpr const char* kDocument =
    R"({"shortcuts": [{"id": 1, "name": "Hello"}], "nextIDs": {"shortcuts": 2}})";

// `orvex channel` with the real programs in a temporary home: on the settings file while no
// orvexd runs, and through the daemon's control socket while one does.
class OrvexChannelTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(home_ / "data" / "Orvex2");
        writeFileAtomically(home_ / "data" / "Orvex2" / "DataStore.json", kDocument);
    }

    // The channel settings lie in another folder than the document: "Orvex" here, "Orvex2" in
    // SetUp().
    std::filesystem::path settingsFile() const {
        return home_ / "data" / "Orvex" / "ChannelStore.json";
    }
    // SetUp() creates the document's folder but not this one, so the folder is made before the
    // first write.
    void writeSettings(const std::string& text) const {
        std::filesystem::create_directories(settingsFile().parent_path());
        writeFileAtomically(settingsFile(), text);
    }
    // A missing file or invalid JSON makes parse() throw, which GoogleTest reports as a failure of
    // the test.
    nlohmann::json settings() const { return nlohmann::json::parse(readFile(settingsFile())); }

    // `input` becomes the command's standard input. Bot tokens and the reply address are handed
    // over this way and not as arguments.
    CommandResult orvex(const std::vector<std::string>& arguments,
                        const std::string& input = "") const {
        return testing::runCommand(ORVEX_PATH, home_, arguments, {}, input);
    }

    // Returns once the engine has logged its start, so that the commands which follow find a
    // daemon to talk to. A failed ASSERT in here leaves this helper but not the calling test.
    void startDaemon() {
        daemon_.emplace(ORVEXD_PATH, std::vector<std::string>{"--platform", "fake"},
                        environmentFor(home_));
        ASSERT_TRUE(daemon_->waitForStderrContaining("[Activity] Engine: Started"));
    }

    // Posts a generic webhook message and answers the listener's status line.
    static std::string post(uint16_t port, const std::string& token, const std::string& body) {
        // Content-Length counts the bytes of `body`, so the listener knows where the message ends
        // without the client closing its side.
        testing::WebhookClient client(port);
        client.send("POST /webhook HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " + token +
                    "\r\nContent-Type: application/json\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n\r\n" + body);
        // Reading to the end relies on the listener closing the connection after its answer. An
        // answer "HTTP/1.1 200 OK\r\n..." is cut to "HTTP/1.1 200 OK"; one without a line break
        // comes back whole.
        const std::string answer = client.readToEnd();
        return answer.substr(0, answer.find("\r\n"));
    }

    // Members are destroyed in reverse order, so the daemon's process object goes before the home
    // it works in. Keep this order.
    TemporaryHome home_;
    std::optional<PipedProcess> daemon_;
};

TEST_F(OrvexChannelTest, WithoutADaemonTheCommandsEditTheFileAndKeepTokensOutOfIt) {
    // An entry this version does not know is named, and kept, and the rest still changes.
    writeSettings(R"({"channels":[{"type":"sms","isEnabled":true}]})");
    CommandResult result = orvex({"channel", "add", "telegram"}, std::string(kBotToken) + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("Added the Telegram bot"));
    EXPECT_THAT(result.err, HasSubstr("Saved " + settingsFile().string()));
    ASSERT_EQ(orvex({"channel", "allow", "telegram", "42"}).status, 0);
    // Sender 66 is allowed here and denied next, so the list further down must show 42 alone.
    ASSERT_EQ(orvex({"channel", "allow", "telegram", "66"}).status, 0);
    EXPECT_EQ(orvex({"channel", "deny", "telegram", "66"}).out, "Denied 66 on telegram");
    ASSERT_EQ(orvex({"channel", "add", "webhook", "--kind", "discord", "--reply-url"},
                    "https://hooks.example/discord-secret\n")
                  .status,
              0);
    // Two calls have to print the same 64 characters: the command shows the stored token and does
    // not make a new one.
    const std::string token = orvex({"channel", "token", "webhook"}).out;
    EXPECT_EQ(token.size(), 64u);
    EXPECT_EQ(orvex({"channel", "token", "webhook"}).out, token);

    // The "sms" entry was written first but is reported as channels[2]: saving put the two known
    // channels ahead of it.
    result = orvex({"channel", "list"});
    EXPECT_EQ(result.out,
              "telegram: enabled; allowed senders: 42\n"
              "discord: enabled; allowed senders: none; replies through its outgoing hook\n"
              "orvexd is not running: the channels take messages once it runs\n"
              "Not understood in the settings file: channels[2].type: unknown channel type "
              "(\"sms\"); that channel is left off");
    const std::string text = readFile(settingsFile());
    EXPECT_THAT(text, Not(HasSubstr("AAH-secret")));
    EXPECT_THAT(text, Not(HasSubstr(token)));
    EXPECT_THAT(text, HasSubstr("\"sms\""));
    EXPECT_THAT(text, HasSubstr("\"https://hooks.example/discord-secret\""));
    // The settings written at the start had no such key. Adding a channel turned the channels on
    // as a whole.
    EXPECT_TRUE(settings()["isGloballyEnabled"]);

    EXPECT_EQ(orvex({"channel", "disable", "discord"}).status, 0);
    EXPECT_EQ(orvex({"channel", "remove", "telegram"}).status, 0);
    EXPECT_EQ(orvex({"channel", "remove", "discord"}).status, 0);
    // The "sms" entry does not count as a channel that is set up.
    EXPECT_THAT(orvex({"channel", "list"}).out, HasSubstr("No channel is set up"));
    EXPECT_FALSE(settings()["channels"][0].contains("apiToken"));
    result = orvex({"channel", "allow", "fax", "1"});
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("no channel is called \"fax\""));
    // An empty token changes nothing.
    result = orvex({"channel", "test", "telegram", "run Hello"});
    // A test message has to run in the engine, so this command fails without a daemon, where the
    // others fall back to editing the file.
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.err, HasSubstr("orvexd is not running"));
    // The input is a space and a line break: a token of nothing but white space counts as none.
    result = orvex({"channel", "add", "telegram"}, " \n");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, "orvex channel add: no bot token was given; nothing changed");
}

TEST_F(OrvexChannelTest, CheckNamesWhatOrvexdWouldLeaveOutAndChannelsThatCannotTakeAMessage) {
    // The two errors come out before the warnings, whatever their place in the file. Slack has an
    // allowed sender and gets no warning of its own, while the missing isGloballyEnabled counts as
    // off.
    writeSettings(R"({"webhookPort":"high","channels":[{"type":"sms","isEnabled":true},
                      {"type":"telegram","isEnabled":true},
                      {"type":"slack","isEnabled":true,"allowedSenders":["U1"]}]})");
    CommandResult result = orvex({"check", settingsFile().string()});
    EXPECT_EQ(result.status, 1);
    const std::string file = settingsFile().string();
    EXPECT_EQ(result.out,
              file +
                  ": error at channels[0].type: unknown channel type (\"sms\"); that channel "
                  "is left off\n" +
                  file +
                  ": error at webhookPort: expected a port number from 0 to 65535, found a string; "
                  "the default is used\n" +
                  file +
                  ": warning at channels[1].apiToken: the bot has no token: `orvex channel "
                  "add telegram` keeps one in the secret store\n" +
                  file +
                  ": warning at channels[1].allowedSenders: nobody may run shortcuts on "
                  "telegram: `orvex channel allow telegram SENDER` lets one\n" +
                  file +
                  ": warning at isGloballyEnabled: the channels are off as a whole, so no "
                  "enabled channel takes messages: `orvex channel enable CHANNEL` turns "
                  "them on");
    // What is left is the slack channel, now with the channels switched on, and the exit status
    // turns from 1 to 0.
    writeSettings(R"({"isGloballyEnabled":true,
                      "channels":[{"type":"slack","isEnabled":true,"allowedSenders":["U1"]}]})");
    result = orvex({"check", settingsFile().string()});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.out, file + ": no problems");
}

TEST_F(OrvexChannelTest, ADaemonTakesTheChangesAtOnceAndAReloadAddsASender) {
    // The port has to be known before the daemon starts, since the daemon reads it from the
    // settings and post() connects to the same number.
    const uint16_t port = testing::freeLoopbackPort();
    writeSettings(R"({"webhookPort":)" + std::to_string(port) + "}");
    startDaemon();
    CommandResult result = orvex({"channel", "add", "webhook"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(result.out, HasSubstr("http://127.0.0.1:" + std::to_string(port) + "/webhook"));
    EXPECT_EQ(result.err, "Restarted the webhook channel");
    // post() connects straight to the listener, so the test waits until the restarted channel
    // accepts connections.
    ASSERT_TRUE(daemon_->waitForStderrContaining("Webhook listener ready"));
    const std::string token = orvex({"channel", "token", "webhook"}).out;
    ASSERT_EQ(token.size(), 64u);
    // No --kind was given, and the answer shows that the webhook channel then is the slack one.
    EXPECT_EQ(orvex({"channel", "allow", "webhook", "U1"}).out, "Allowed U1 on slack");

    EXPECT_EQ(post(port, token, R"({"text":"run hello","sender":"U1"})"), "HTTP/1.1 200 OK");
    EXPECT_TRUE(daemon_->waitForStderrContaining("[Activity] Hello"));
    // U2 is not allowed, yet the listener answers 200 as it did for U1. The refusal shows in the
    // channel list, not in the HTTP status.
    EXPECT_EQ(post(port, token, R"({"text":"run hello","sender":"U2"})"), "HTTP/1.1 200 OK");
    result = orvex({"channel", "list"});
    EXPECT_THAT(result.out, HasSubstr("slack: enabled; allowed senders: U1\n  last message "));
    EXPECT_THAT(result.out, HasSubstr(" from U2, not allowed: `orvex channel allow slack U2`"));

    // A test message takes the same path: the first allowed sender runs the shortcut, another
    // is refused, and the reply is shown.
    result = orvex({"channel", "test", "webhook", "run Hello"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "From U1 on slack: run Hello\nRan: Hello\nReply: Running 'Hello'.");
    // A refused test message ends with status 1, so a script can tell it from one that ran.
    result = orvex({"channel", "test", "slack", "run Hello", "--from", "U3"});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "From U3 on slack: run Hello\nReply: Sender not authorized.");

    // The user edits the file by hand, an entry misspelt, and asks for a reload: the new sender
    // runs, the listener stays, and the entry is named.
    nlohmann::json edited = settings();
    // The saved file holds more channels than slack, so the entry is found by its type and not by
    // a fixed index.
    for (auto& channel : edited["channels"]) {
        if (channel["type"] == "slack") {
            channel["allowedSenders"].push_back("U2");
        }
    }
    // Type names are matched with their case, so "Telegram" is unknown. The index 7 in the message
    // below means that seven entries stand before this one.
    edited["channels"].push_back({{"type", "Telegram"}, {"isEnabled", true}});
    writeSettings(edited.dump());
    result = orvex({"reload"});
    ASSERT_EQ(result.status, 0) << result.err;
    // A new sender alone must not restart the listener: the post below goes to the same port with
    // the same token.
    EXPECT_THAT(result.out, Not(HasSubstr("Restarted")));
    EXPECT_THAT(result.err, HasSubstr("Channel settings: channels[7].type: unknown channel type "
                                      "(\"Telegram\"); that channel is left off"));
    EXPECT_EQ(post(port, token, R"({"text":"run hello","sender":"U2"})"), "HTTP/1.1 200 OK");
    EXPECT_TRUE(daemon_->waitForStderrContaining("Webhook slack: run hello"));
    EXPECT_TRUE(daemon_->waitForStderrContaining("[Activity] Hello"));

    // SIGHUP reads the file again too.
    edited["isGloballyEnabled"] = false;
    // Switching the channels off as a whole, unlike adding a sender, does restart the webhook
    // channel, and its listener closes.
    writeSettings(edited.dump());
    daemon_->sendSignal(SIGHUP);
    EXPECT_TRUE(
        daemon_->waitForStderrContaining("Read the channel settings again; restarted "
                                         "webhook"));
    // The constructor connects, so it throws once nothing listens on the port.
    EXPECT_THROW(testing::WebhookClient client(port), std::runtime_error);
    daemon_->sendSignal(SIGTERM);
    EXPECT_EQ(daemon_->wait(), 0);
    // Read after the daemon has ended, to show that its own saving did not drop the entry it could
    // not understand.
    EXPECT_THAT(readFile(settingsFile()), HasSubstr("\"Telegram\""));
}

// What a new user does: a bot set up and a chat allowed with commands alone, then a message from
// that chat runs a shortcut. A loopback server stands in for the Bot API.
TEST_F(OrvexChannelTest, ATelegramBotSetUpWithCommandsRunsAShortcutFromItsChat) {
    testing::FakeBotAPI api;
    // The base URL in the settings sends the daemon's Bot API calls to the loopback server, so it
    // must be written before the start.
    writeSettings(R"({"telegramAPIBaseURL":")" + api.url() + R"("})");
    startDaemon();
    CommandResult result = orvex({"channel", "add", "telegram"}, std::string(kBotToken) + "\n");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "Restarted the telegram channel");
    api.add(testing::FakeBotAPI::message(500, 42, "run hello"));
    // The chat is not allowed yet: its message must be seen to arrive and then to be rejected
    // before the list is asked about it.
    ASSERT_TRUE(daemon_->waitForStderrContaining("[ChannelManager] Telegram from"));
    ASSERT_TRUE(daemon_->waitForStderrContaining("Sender '42' rejected"));
    result = orvex({"channel", "list"});
    EXPECT_THAT(result.out, HasSubstr("telegram: enabled; allowed senders: none\n  last message "));
    EXPECT_THAT(result.out, HasSubstr(" from 42, not allowed: `orvex channel allow telegram 42`"));

    // Allowing the chat keeps the poll going, and its next message runs the shortcut.
    result = orvex({"channel", "allow", "telegram", "42"});
    EXPECT_EQ(result.out, "Allowed 42 on telegram");
    // Adding the bot reported a restart on stderr; allowing a sender must report none.
    EXPECT_EQ(result.err, "");
    api.add(testing::FakeBotAPI::message(501, 42, "run hello"));
    EXPECT_TRUE(daemon_->waitForStderrContaining("[Activity] Hello"));
    EXPECT_THAT(readFile(settingsFile()), Not(HasSubstr("AAH-secret")));
    // The run's reply travels on its own thread and may come after the run's log line; the
    // daemon is stopped only once it has arrived (a bound stops a daemon that never sends it).
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Two replies are due, one to the refused message and one to the message that ran.
    while (api.replyCount.load() < 2 && std::chrono::steady_clock::now() < bound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    daemon_->sendSignal(SIGTERM);
    // Reading until stderr closes checks the lines logged during shutdown too, and keeps the
    // daemon from blocking on a full pipe before wait().
    while (const auto line = daemon_->readStderrLine()) {
        EXPECT_THAT(*line, Not(HasSubstr("AAH-secret")));
    }
    EXPECT_EQ(daemon_->wait(), 0);
    // The Bot API carries the token in the request path, so this shows that the token did reach
    // the daemon although the settings file does not hold it.
    for (const auto& request : api.requestsTo("sendMessage")) {
        EXPECT_THAT(request.target, HasSubstr(kBotToken));
    }
    EXPECT_EQ(api.requestsTo("sendMessage").size(), 2u);
}

}  // namespace
}  // namespace orvex
