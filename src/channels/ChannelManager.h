#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Paths.h"
#include "base/RunLoop.h"
#include "channels/ChannelCommand.h"
#include "channels/ChannelSettingsFile.h"
#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/EntityID.h"
#include "net/HttpTransfer.h"

namespace orvex {

class ChannelReplyQueue;
class TelegramPoller;
class WebhookListener;

// What reading the settings again did: the parts of the file left out, the adapters started
// again because their settings changed ("telegram", "webhook"), and whether the file could not
// be read at all (the settings in use then stay).
struct ChannelReload {
    std::vector<std::string> problems{};
    std::vector<std::string> restarted{};
    bool unreadable = false;
};

// What a channel last saw while this process ran.
struct ChannelActivity {
    std::optional<WallTime> lastMessageAt{};
    std::string lastSender{};
    std::optional<std::string> lastSenderName{};
    std::optional<std::string> lastError{};
};

// Remote channels: takes messages from the Telegram bot and the local webhook (for Slack,
// Discord, Teams and other bridges), lets the allowed senders of each channel run a shortcut by
// name ("run Morning"), and answers them on their channel. The settings live in
// "ChannelStore.json", their secrets in the secret store (ChannelSecretStore), and the Telegram
// poll offset beside the settings (TelegramOffsetFile), so that a restart runs no message again.
// Replies go out a few at a time through a bounded queue (ChannelReplyQueue).
//
// Threads: the manager belongs to the loop it is given; every member is called there, and the
// adapters, the callbacks and the replies run there too. Network waits happen on the transfers'
// own threads, never on the loop.
class ChannelManager : public std::enable_shared_from_this<ChannelManager> {
  public:
    static constexpr uint16_t kDefaultWebhookPort = 9823;
    static constexpr Duration kReplyTimeout = std::chrono::seconds(60);

    // Reads the settings file (defaults when it is missing or unreadable; a part that does not
    // decode is logged and left out) and moves plaintext tokens into the secret store, saving
    // the file when any moved.
    static std::shared_ptr<ChannelManager> create(RunLoop& loop, std::filesystem::path storeFile);
    // "ChannelStore.json" in the "Orvex" folder of the data home.
    static std::filesystem::path defaultStoreFile(const Paths& paths);
    ~ChannelManager();
    ChannelManager(const ChannelManager&) = delete;
    ChannelManager& operator=(const ChannelManager&) = delete;

    // Told to run the shortcut an allowed sender named.
    std::function<void(EntityID shortcutID)> onRunShortcut;
    // Told of each message that ran a shortcut, or of every message while no document is known.
    std::function<void(const ChannelMessage& message)> onMessageReceived;

    const ChannelStore& channelStore() const { return store_; }
    bool isRunning() const { return isRunning_; }
    const std::filesystem::path& storeFile() const { return storeFile_; }

    // Moves plaintext tokens into the secret store, then writes the file (owner-only), with the
    // parts it could not read written back as they were. Failures are quiet: the settings stay
    // as they are in memory. A file that could not be read at all is never written over.
    void save();
    // Reads the file again and, while running, restarts only the adapters whose settings
    // changed; allowed senders, prefixes and reply hooks take effect with the next message.
    ChannelReload reload();
    // Takes `store` as the settings, saves them and restarts what changed, as reload() does.
    // Throws std::runtime_error, changing nothing, while the file could not be read.
    std::vector<std::string> apply(ChannelStore store);
    // What the last read of the file left out; whether it could not be read at all.
    const std::vector<std::string>& settingsProblems() const { return problems_; }
    bool settingsUnreadable() const { return fileUnreadable_; }
    ChannelActivity activity(ChannelType type) const;
    std::optional<ChannelConfig> config(ChannelType type) const;
    // Replaces the configuration of the same type, or adds it, and saves. Takes effect at the
    // next start.
    void updateConfig(ChannelConfig config);
    void setAPIToken(std::string_view token, ChannelType type);
    std::optional<std::string> apiToken(ChannelType type) const;
    std::optional<std::string> resolvedWebhookAuthToken() const;

    // Starts the enabled adapters over `dataStore` (nothing but onMessageReceived without one).
    // Idempotent while running.
    void start(std::optional<DataStore> dataStore);
    void stop();
    // The engine published another document: commands look shortcuts up in it from now on.
    void updateDataStore(DataStore dataStore);

    // What a message does: runs the shortcut an allowed sender named and returns the reply
    // text, if any.
    std::optional<std::string> processIncomingMessage(const ChannelMessage& message,
                                                      const DataStore& dataStore);
    // A message as if `sender` had sent `text` on the channel: decided and run exactly as a
    // chat's would be, its reply handed back instead of sent. Throws std::runtime_error while
    // the channels are not running over a document.
    struct TestOutcome {
        std::optional<std::string> reply{};
        std::optional<std::string> shortcutRun{};
    };
    TestOutcome testMessage(ChannelType type, const std::string& sender, const std::string& text);
    // Answers the sender on the message's channel: the Telegram chat, or the channel's outgoing
    // web hook for Slack, Discord and Teams.
    void sendReply(const ChannelMessage& message, const std::string& text);

    // The port the webhook listener is bound to while it listens.
    std::optional<uint16_t> webhookListenerPort() const;
    // Polls and replies whose transfer has not yet handed its end to the loop, cancelled ones
    // included. The loop must run until there are none before it goes.
    size_t liveTransferCount();

    // Why iMessage cannot work here.
    static constexpr const char* kIMessageUnavailableReason =
        "iMessage needs the Messages application, which this system does not have; Telegram or "
        "the local webhook can take messages instead";

  private:
    ChannelManager(RunLoop& loop, std::filesystem::path storeFile);
    void load();
    // What processIncomingMessage does, with the decision it acted on.
    ChannelCommand act(const ChannelMessage& message, const DataStore& dataStore);
    void adopt(ChannelSettings settings);
    // Logs each problem of `settings` with `outcome` after it; answers their texts.
    std::vector<std::string> logProblems(const ChannelSettings& settings,
                                         std::string_view outcome) const;
    // Starts or stops each adapter whose settings differ from those it runs with; names the
    // ones it touched.
    std::vector<std::string> restartChanged();
    // The settings an adapter should run with now; nothing when it should not run.
    std::optional<std::string> wantedTelegram() const;
    std::optional<std::string> wantedWebhook() const;
    void stopTelegram();
    void stopWebhookListener();
    void noteError(ChannelType type, std::string error);
    void startTelegram(const ChannelConfig& config);
    // Writes the offset before the messages it passes run; false (logged once until a write
    // works again) when it cannot be written.
    bool keepTelegramOffset(const std::string& token, int64_t offset);
    void startWebhookListener();
    // A message from an adapter: processed against the document and answered on its channel.
    void deliver(const ChannelMessage& message);
    void post(ChannelType channel, const std::string& url, const std::string& body,
              const std::string& secret, const char* errorPrefix);
    std::shared_ptr<HttpTransfer> startTransfer(HttpRequest request, Duration timeout,
                                                HttpTransfer::EndHandler onEnd);
    // startTransfer for the adapters and the reply queue, holding the manager weakly.
    std::function<std::shared_ptr<HttpTransfer>(HttpRequest, Duration, HttpTransfer::EndHandler)>
    countedTransfers();

    RunLoop& loop_;
    std::filesystem::path storeFile_;
    ChannelStore store_{};
    ChannelSettingsLeftovers leftovers_{};
    std::vector<std::string> problems_{};
    bool fileUnreadable_ = false;
    std::vector<std::pair<ChannelType, ChannelActivity>> activity_{};
    // The settings the running adapters were started with (see wantedTelegram), so that a
    // reload restarts only what changed.
    std::optional<std::string> runningTelegram_{};
    std::optional<std::string> runningWebhook_{};
    bool isRunning_ = false;
    std::optional<DataStore> dataStore_{};
    bool telegramOffsetUnsaved_ = false;
    std::shared_ptr<TelegramPoller> telegram_;
    std::shared_ptr<ChannelReplyQueue> replies_;
    std::unique_ptr<WebhookListener> webhook_;
    std::vector<std::weak_ptr<HttpTransfer>> transfers_;
};

}  // namespace orvex
