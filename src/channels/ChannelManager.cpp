/*
 * Keeps the settings of the remote channels and runs the two adapters that receive their messages,
 * a Telegram poller and one webhook listener shared by the other channels. An incoming message
 * goes from an adapter to deliver(), which notes it as activity, then through act(), which decides
 * and runs the command, and back out through sendReply() and the reply queue. Most of this reads
 * store_, so a change to it must be saved and, where an adapter depends on it, followed by
 * restartChanged(). Adapters run between start() and stop(), and their handlers hold the manager
 * weakly, so a late event finds it gone instead of using a dead object.
 */
#include "channels/ChannelManager.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "base/AtomicFile.h"
#include "base/SystemLog.h"
#include "base/TextTransforms.h"
#include "channels/ChannelCommand.h"
#include "channels/ChannelReplyQueue.h"
#include "channels/TelegramOffsetFile.h"
#include "channels/TelegramPoller.h"
#include "channels/TelegramUpdates.h"
#include "channels/WebhookAnswer.h"
#include "channels/WebhookListener.h"
#include "model/DocumentCodec.h"
#include "net/HttpText.h"
#include "secrets/ChannelSecretStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

const Logger kLog("ChannelManager");

}  // namespace

std::shared_ptr<ChannelManager> ChannelManager::create(RunLoop& loop,
                                                       std::filesystem::path storeFile) {
    std::shared_ptr<ChannelManager> manager(new ChannelManager(loop, std::move(storeFile)));
    // countedTransfers() calls weak_from_this(), which works only once a shared_ptr owns the
    // manager, so the queue is made here and not in the constructor. stop() and the destructor use
    // replies_ without a check and rely on this step.
    manager->replies_ = ChannelReplyQueue::create(manager->countedTransfers(), kReplyTimeout);
    manager->load();
    return manager;
}

std::filesystem::path ChannelManager::defaultStoreFile(const Paths& paths) {
    return paths.channelFolder() / "ChannelStore.json";
}

ChannelManager::ChannelManager(RunLoop& loop, std::filesystem::path storeFile)
    : loop_(loop), storeFile_(std::move(storeFile)) {}

// By now no weak pointer to the manager can be locked, so handlers that fire while the parts shut
// down do nothing. The adapters, the replies and the remaining transfers are stopped one by one
// because others may still hold the transfers.
ChannelManager::~ChannelManager() {
    if (telegram_) {
        telegram_->stop();
    }
    replies_->clear();
    if (webhook_) {
        webhook_->stop();
    }
    for (const auto& weak : transfers_) {
        if (const auto transfer = weak.lock()) {
            transfer->cancel();
        }
    }
}

void ChannelManager::load() {
    adopt(readChannelSettings(storeFile_));
    if (ChannelSecretStore::migrate(store_)) {
        save();
        kLog.log("Migrated channel tokens into the secret store");
    }
}

// Logs each problem with `outcome` at its end but returns the bare texts, so that a caller can
// show them without the log's wording.
std::vector<std::string> ChannelManager::logProblems(const ChannelSettings& settings,
                                                     std::string_view outcome) const {
    std::vector<std::string> texts;
    for (const ChannelSettingsProblem& problem : settings.problems) {
        texts.push_back(problem.text());
        kLog.log("Channel settings " + storeFile_.filename().string() + ": " + texts.back() +
                 std::string(outcome));
    }
    return texts;
}

void ChannelManager::adopt(ChannelSettings settings) {
    problems_ = logProblems(settings, "");
    // This flag makes save() skip writing and apply() throw until a later reload() reads the file
    // successfully.
    fileUnreadable_ = settings.unreadable;
    // A file that cannot be read at all leaves the channels off, as on first launch, and is kept
    // for the user to mend.
    store_ = std::move(settings.store);
    // The leftovers go back into the text at each save(), so they have to be replaced together
    // with the store they were read with.
    leftovers_ = std::move(settings.leftovers);
}

void ChannelManager::save() {
    // Runs before the unreadable check, so tokens are migrated out of store_ even when nothing
    // gets written, and before the text is built, so the file receives the migrated form.
    ChannelSecretStore::migrate(store_);
    // Writing here would replace the file the user has yet to mend with the settings held in
    // memory.
    if (fileUnreadable_) {
        return;
    }
    try {
        createPrivateFolder(storeFile_.parent_path());
        writeFileAtomically(storeFile_, channelSettingsText(store_, leftovers_), kOwnerReadWrite);
    } catch (const std::exception&) {
        // The settings stay in memory and are written again with the next change.
    }
}

// Differs from load() in what an unreadable file does: it returns before adopt(), so store_, the
// problems and the running adapters stay as they were. A readable file takes effect at once,
// restarting only the adapters whose settings differ.
ChannelReload ChannelManager::reload() {
    ChannelSettings settings = readChannelSettings(storeFile_);
    if (settings.unreadable) {
        return {.problems = logProblems(settings, "; the settings in use are kept"),
                .unreadable = true};
    }
    adopt(std::move(settings));
    ChannelReload reload{.problems = problems_};
    if (ChannelSecretStore::migrate(store_)) {
        save();
        kLog.log("Migrated channel tokens into the secret store");
    }
    reload.restarted = restartChanged();
    return reload;
}

std::vector<std::string> ChannelManager::apply(ChannelStore store) {
    // Checked before store_ is touched: the new settings could not be saved, so the caller gets an
    // error and the old ones stay in use.
    if (fileUnreadable_) {
        throw std::runtime_error(storeFile_.string() +
                                 " could not be read; mend or remove it, then run `orvex reload`");
    }
    store_ = std::move(store);
    // Saving comes before the restart because save() also migrates tokens, and the restart looks
    // the token up through the secret store.
    save();
    return restartChanged();
}

// Compares what each adapter should run with against what it was started with. Changing the
// webhook port from 8080 to 9090 turns "8080 any" into "9090 any" and restarts the listener alone;
// a changed sender list restarts nothing, since act() reads store_ for each message. An adapter
// that failed to start has no running value, so the next call tries it again. The returned names
// include adapters that were only stopped.
std::vector<std::string> ChannelManager::restartChanged() {
    std::vector<std::string> restarted;
    if (!isRunning_) {
        return restarted;
    }
    if (wantedTelegram() != runningTelegram_) {
        // The old poller has to go first, because startTelegram() returns at once while telegram_
        // is set.
        stopTelegram();
        if (const auto telegram = config(ChannelType::telegram); telegram && wantedTelegram()) {
            startTelegram(*telegram);
        }
        restarted.emplace_back("telegram");
    }
    if (wantedWebhook() != runningWebhook_) {
        stopWebhookListener();
        if (wantedWebhook()) {
            startWebhookListener();
        }
        restarted.emplace_back("webhook");
    }
    return restarted;
}

// Sums up in one string what the poller depends on; nothing means that it should not run. The
// string contains the token itself, so keep it out of logs and messages.
std::optional<std::string> ChannelManager::wantedTelegram() const {
    const std::optional<ChannelConfig> telegram = config(ChannelType::telegram);
    if (!store_.isGloballyEnabled || !telegram || !telegram->isEnabled) {
        return std::nullopt;
    }
    const std::optional<std::string> token = ChannelSecretStore::apiToken(*telegram);
    if (!token || token->empty()) {
        return std::nullopt;
    }
    return *token + "\n" + store_.telegramAPIBaseURL;
}

std::optional<std::string> ChannelManager::wantedWebhook() const {
    if (!store_.isGloballyEnabled) {
        return std::nullopt;
    }
    for (const ChannelConfig& channel : store_.channels) {
        // Telegram is polled and iMessage has no adapter, so neither needs the listener. The first
        // other enabled channel settles the answer, as one listener serves them all: port 8080
        // open to loopback only gives "8080 loopback".
        if (channel.isEnabled && channel.type != ChannelType::telegram &&
            channel.type != ChannelType::iMessage) {
            return std::to_string(store_.webhookPort) +
                   (store_.webhookLoopbackOnly ? " loopback" : " any");
        }
    }
    return std::nullopt;
}

ChannelActivity ChannelManager::activity(ChannelType type) const {
    for (const auto& [channel, seen] : activity_) {
        if (channel == type) {
            return seen;
        }
    }
    return {};
}

// Changes only the error of an existing entry, so the last message and sender recorded by
// deliver() survive.
void ChannelManager::noteError(ChannelType type, std::string error) {
    for (auto& [channel, seen] : activity_) {
        if (channel == type) {
            seen.lastError = std::move(error);
            return;
        }
    }
    activity_.emplace_back(type, ChannelActivity{.lastError = std::move(error)});
}

std::optional<ChannelConfig> ChannelManager::config(ChannelType type) const {
    for (const ChannelConfig& config : store_.channels) {
        if (config.type == type) {
            return config;
        }
    }
    return std::nullopt;
}

// Channels are matched by type, so a new config replaces the first of its type or is appended.
// This saves but leaves running adapters alone; reload() and apply() are the calls that restart
// them.
void ChannelManager::updateConfig(ChannelConfig config) {
    bool replaced = false;
    for (ChannelConfig& existing : store_.channels) {
        if (existing.type == config.type) {
            existing = config;
            replaced = true;
            break;
        }
    }
    if (!replaced) {
        store_.channels.push_back(std::move(config));
    }
    save();
}

void ChannelManager::setAPIToken(std::string_view token, ChannelType type) {
    const std::string trimmed = TextTransforms::trim(token);
    // The token goes into the secret store before the settings are saved, so the marker written to
    // the file refers to something already stored. Blank input becomes an empty token and clears
    // the config's field.
    ChannelSecretStore::save(trimmed, ChannelSecretStore::apiTokenAccount(type));
    for (ChannelConfig& config : store_.channels) {
        if (config.type == type) {
            config.apiToken =
                trimmed.empty() ? std::nullopt : std::optional<std::string>(SecretMarker::keychain);
        }
    }
    save();
}

std::optional<std::string> ChannelManager::apiToken(ChannelType type) const {
    const std::optional<ChannelConfig> found = config(type);
    return found ? ChannelSecretStore::apiToken(*found) : std::nullopt;
}

std::optional<std::string> ChannelManager::resolvedWebhookAuthToken() const {
    return ChannelSecretStore::webhookAuthToken(store_);
}

void ChannelManager::start(std::optional<DataStore> dataStore) {
    if (isRunning_) {
        return;
    }
    dataStore_ = std::move(dataStore);
    // Set before the global switch is checked, so that a later reload() or apply() that turns the
    // channels on gets past the test in restartChanged() and starts the adapters.
    isRunning_ = true;
    if (!store_.isGloballyEnabled) {
        kLog.log("Globally disabled — not starting adapters");
        return;
    }
    int enabled = 0;
    for (const ChannelConfig& config : store_.channels) {
        if (!config.isEnabled) {
            continue;
        }
        // Counts enabled channels, not adapters: Telegram, Slack and Discord together log 3
        // although they share two adapters.
        ++enabled;
        if (config.type == ChannelType::iMessage) {
            kLog.log(std::string("iMessage adapter unavailable: ") + kIMessageUnavailableReason);
        } else if (config.type == ChannelType::telegram) {
            // The first enabled webhook channel starts the shared listener and the following ones
            // find it set; if that start failed, the next channel tries again.
            startTelegram(config);
        } else if (!webhook_) {
            startWebhookListener();
        }
    }
    kLog.log("Started (" + std::to_string(enabled) + " channel(s) enabled)");
}

void ChannelManager::stop() {
    // The adapters stop first so that no new message can queue a reply after the queue has been
    // cleared. The queue object itself stays, as create() alone makes it and start() may be called
    // again.
    stopTelegram();
    stopWebhookListener();
    // Replies still on their way are dropped with the channels, so that a stopping daemon does
    // not wait out their time limits.
    replies_->clear();
    for (const auto& weak : transfers_) {
        if (const auto transfer = weak.lock()) {
            transfer->cancel();
        }
    }
    dataStore_.reset();
    isRunning_ = false;
    kLog.log("Stopped all adapters");
}

void ChannelManager::stopTelegram() {
    if (telegram_) {
        telegram_->stop();
        telegram_.reset();
    }
    // Emptied along with the poller, so that restartChanged() sees that nothing is running.
    runningTelegram_.reset();
}

void ChannelManager::stopWebhookListener() {
    if (webhook_) {
        webhook_->stop();
        webhook_.reset();
    }
    runningWebhook_.reset();
}

void ChannelManager::updateDataStore(DataStore dataStore) {
    // Ignored while stopped, because start() brings its own document and deliver() takes a set
    // dataStore_ as the sign that commands can be decided.
    if (isRunning_) {
        dataStore_ = std::move(dataStore);
    }
}

void ChannelManager::startTelegram(const ChannelConfig& config) {
    const std::optional<std::string> token = ChannelSecretStore::apiToken(config);
    if (!token || token->empty() || telegram_) {
        return;
    }
    // The poller resumes from the offset saved with this token, and its requests go through
    // startTransfer(), which lets stop() cancel them.
    telegram_ = TelegramPoller::create(
        loop_, store_.telegramAPIBaseURL, *token,
        TelegramOffsetFile(TelegramOffsetFile::besideSettings(storeFile_)).load(*token),
        countedTransfers());
    // The manager owns the poller, so a shared pointer captured here would form a cycle and
    // neither would ever be freed.
    telegram_->onMessage = [weak = weak_from_this()](const ChannelMessage& message) {
        const auto manager = weak.lock();
        if (!manager) {
            return;
        }
        kLog.log("Telegram from " + message.senderDisplayName.value_or("unknown") + " (" +
                 message.sender + "): " + message.text);
        manager->deliver(message);
    };
    telegram_->onPollFailed = [weak = weak_from_this()](const std::string& reason) {
        const auto manager = weak.lock();
        if (!manager) {
            return;
        }
        // A poll fails every second while the cause lasts: the log hears of each new cause once.
        const std::string error = "Telegram poll failed: " + reason;
        // Must come before noteError(), which overwrites the text compared here. Reply errors use
        // the same field, so a poll failure that follows one is logged again.
        if (manager->activity(ChannelType::telegram).lastError != error) {
            kLog.log(error);
        }
        manager->noteError(ChannelType::telegram, error);
    };
    // The token is captured by value, so the offset is saved under the token this poller was
    // started with even if the settings have changed since. A vanished manager counts as not
    // saved.
    telegram_->keepOffset = [weak = weak_from_this(), token = *token](int64_t offset) {
        const auto manager = weak.lock();
        return manager && manager->keepTelegramOffset(token, offset);
    };
    telegram_->start();
    runningTelegram_ = wantedTelegram();
    kLog.log("Telegram adapter started (long polling)");
}

// Tells the poller whether the offset reached the disk. A run of failures is logged once: three in
// a row give one line, and after a success the next failure is logged again.
bool ChannelManager::keepTelegramOffset(const std::string& token, int64_t offset) {
    const TelegramOffsetFile file(TelegramOffsetFile::besideSettings(storeFile_));
    try {
        createPrivateFolder(file.path().parent_path());
        file.save(token, offset);
    } catch (const std::exception& error) {
        if (!telegramOffsetUnsaved_) {
            telegramOffsetUnsaved_ = true;
            kLog.log(std::string("Telegram messages held back until the poll offset can be "
                                 "saved (so that none runs twice): ") +
                     error.what());
        }
        return false;
    }
    telegramOffsetUnsaved_ = false;
    return true;
}

void ChannelManager::startWebhookListener() {
    // On first use there is no token yet, so one is made and put in the secret store, and the
    // settings keep just the marker for it.
    if (!resolvedWebhookAuthToken()) {
        ChannelSecretStore::save(ChannelStore::generateWebhookAuthToken(),
                                 ChannelSecretStore::webhookAuthTokenAccount);
        store_.webhookAuthToken = std::string(SecretMarker::keychain);
        save();
    }
    // Looks in the secret store again rather than assuming the save worked: without a readable
    // token no request could be checked, so the listener stays off.
    if (!resolvedWebhookAuthToken()) {
        kLog.log("Webhook listener not started — missing auth token");
        return;
    }
    // Port 0 in the settings stands for the default port here, not for one picked by the system.
    const uint16_t port = store_.webhookPort == 0 ? kDefaultWebhookPort : store_.webhookPort;
    WebhookListener::Options options;
    options.port = port;
    options.loopbackOnly = store_.webhookLoopbackOnly;
    options.onRequest = [weak = weak_from_this()](const WebhookRequest& request) {
        const auto manager = weak.lock();
        if (!manager) {
            return WebhookAnswers::unauthorized();
        }
        // The token is read for each request, so that a token changed in the secret store
        // takes effect without a restart.
        WebhookAnswer answer = answerWebhookRequest(request, manager->resolvedWebhookAuthToken(),
                                                    manager->loop_.clock().wallNow());
        if (answer.message) {
            kLog.log("Webhook " + std::string(rawWord(answer.message->channelType)) + ": " +
                     answer.message->text);
            // Runs before the answer is returned, so the shortcut callback has been called and the
            // reply queued by the time the listener gets its answer; slow work in those callbacks
            // delays the caller.
            manager->deliver(*answer.message);
        }
        return answer;
    };
    // Held in a local until start() succeeds, so a set webhook_ means a started listener. After a
    // failure webhook_ and runningWebhook_ stay empty, which lets restartChanged() try again.
    auto listener = std::make_unique<WebhookListener>(loop_, std::move(options));
    try {
        listener->start();
    } catch (const std::system_error& error) {
        kLog.log(std::string("Failed to start webhook listener: ") + error.what());
        for (const ChannelConfig& channel : store_.channels) {
            if (channel.isEnabled && channel.type != ChannelType::telegram) {
                noteError(channel.type,
                          std::string("the webhook listener did not start: ") + error.what());
            }
        }
        return;
    }
    webhook_ = std::move(listener);
    runningWebhook_ = wantedWebhook();
    kLog.log("Webhook listener ready on port " + std::to_string(webhook_->port()));
}

std::optional<uint16_t> ChannelManager::webhookListenerPort() const {
    return webhook_ ? std::optional<uint16_t>(webhook_->port()) : std::nullopt;
}

void ChannelManager::deliver(const ChannelMessage& message) {
    // Starts from the existing entry so that its last error is kept, then replaces that entry,
    // leaving one per channel type.
    ChannelActivity seen = activity(message.channelType);
    seen.lastMessageAt = message.receivedAt;
    seen.lastSender = message.sender;
    seen.lastSenderName = message.senderDisplayName;
    std::erase_if(activity_, [&](const auto& entry) { return entry.first == message.channelType; });
    activity_.emplace_back(message.channelType, std::move(seen));
    // Without a document there are no shortcuts to match, so the message is only passed on and no
    // reply is sent.
    if (!dataStore_) {
        if (onMessageReceived) {
            onMessageReceived(message);
        }
        return;
    }
    // A copy, because the callbacks run by act() may lead to updateDataStore() or stop(), which
    // would replace or clear dataStore_ while it is being read.
    const DataStore document = *dataStore_;
    if (const std::optional<std::string> reply = processIncomingMessage(message, document)) {
        sendReply(message, *reply);
    }
}

std::optional<std::string> ChannelManager::processIncomingMessage(const ChannelMessage& message,
                                                                  const DataStore& dataStore) {
    return act(message, dataStore).reply;
}

// The one place where a decision turns into action, shared by real and test messages. Both
// callbacks fire only when a shortcut is to run, so refused, disabled and unknown commands yield
// at most a reply.
ChannelCommand ChannelManager::act(const ChannelMessage& message, const DataStore& dataStore) {
    const ChannelCommand command = decideChannelCommand(store_, message, dataStore);
    if (command.shortcutToRun) {
        if (onRunShortcut) {
            onRunShortcut(*command.shortcutToRun);
        }
        if (onMessageReceived) {
            onMessageReceived(message);
        }
    }
    return command;
}

// Takes the same path as a received message, so the sender must be on the allowed list and a
// matching shortcut really runs. It records no activity and sends nothing to the channel; the
// reply comes back in the outcome.
ChannelManager::TestOutcome ChannelManager::testMessage(ChannelType type, const std::string& sender,
                                                        const std::string& text) {
    if (!dataStore_) {
        throw std::runtime_error("the channels are not running");
    }
    ChannelMessage message;
    message.channelType = type;
    message.sender = sender;
    message.text = text;
    message.receivedAt = loop_.clock().wallNow();
    message.isWebhook = type != ChannelType::telegram && type != ChannelType::iMessage;
    const DataStore document = *dataStore_;
    const ChannelCommand command = act(message, document);
    TestOutcome outcome{.reply = command.reply};
    if (command.shortcutToRun) {
        if (const Shortcut* shortcut = document.shortcut(*command.shortcutToRun)) {
            outcome.shortcutRun = shortcut->name;
        }
    }
    return outcome;
}

void ChannelManager::sendReply(const ChannelMessage& message, const std::string& text) {
    const std::optional<ChannelConfig> channel = config(message.channelType);
    switch (message.channelType) {
        case ChannelType::iMessage:
            kLog.log(std::string("iMessage reply not sent: ") + kIMessageUnavailableReason);
            return;
        case ChannelType::telegram: {
            const std::optional<std::string> token = apiToken(ChannelType::telegram);
            if (!token) {
                return;
            }
            // For Telegram the sender field serves as the chat id, so the answer goes back to the
            // chat the message is attributed to.
            const nlohmann::json body = {{"chat_id", message.sender}, {"text", text}};
            post(ChannelType::telegram,
                 telegramMethodURL(store_.telegramAPIBaseURL, *token, "sendMessage"), body.dump(),
                 *token, "Telegram reply error: ");
            return;
        }
        case ChannelType::slack:
        case ChannelType::discord:
        case ChannelType::teams: {
            // Replying is optional for these channels: without an outgoing address the reply is
            // dropped without a log line.
            if (!channel || !channel->outgoingWebhookURL || channel->outgoingWebhookURL->empty()) {
                return;
            }
            const nlohmann::json body =
                message.channelType == ChannelType::teams
                    ? nlohmann::json{{"@type", "MessageCard"}, {"text", text}}
                    : nlohmann::json{{"text", text}};
            // An outgoing hook's address is itself its credential.
            post(message.channelType, *channel->outgoingWebhookURL, body.dump(),
                 *channel->outgoingWebhookURL, "Outgoing webhook error: ");
            return;
        }
        case ChannelType::whatsApp:
        case ChannelType::signal:
            kLog.log("Reply not natively supported for " +
                     std::string(rawWord(message.channelType)) + " — use external bridge");
            return;
    }
}

// `secret` is whatever part of the address must not show up in an error text. `errorPrefix` is
// kept as a bare pointer until the transfer ends, so it has to be a string literal or something
// else that lives as long.
void ChannelManager::post(ChannelType channel, const std::string& url, const std::string& body,
                          const std::string& secret, const char* errorPrefix) {
    HttpRequest request;
    request.method = "POST";
    request.url = url;
    request.headers = {"Content-Type: application/json"};
    request.body = body;
    // A redirect would carry the reply to an address that is not in the settings.
    request.followRedirects = false;
    // The answer's body is not used, so it is capped at 1,048,576 bytes.
    request.maxResponseBytes = 1 << 20;
    replies_->send(std::move(request), [weak = weak_from_this(), channel, secret,
                                        errorPrefix](HttpResponse response) {
        if (response.end == HttpResponse::End::failed ||
            response.end == HttpResponse::End::timedOut) {
            // The transfer's error may quote the address, which contains the secret, so it is
            // removed before the text reaches the log or the activity record.
            const std::string error = HttpText::withoutSecret(
                response.error.empty() ? std::string("timed out") : response.error, secret);
            kLog.log(errorPrefix + error);
            if (const auto manager = weak.lock()) {
                manager->noteError(channel, errorPrefix + error);
            }
        }
    });
}

std::shared_ptr<HttpTransfer> ChannelManager::startTransfer(HttpRequest request, Duration timeout,
                                                            HttpTransfer::EndHandler onEnd) {
    // Clears out finished transfers first, since otherwise the list would grow with each poll and
    // reply. It holds them weakly: whoever asked for a transfer keeps it alive, and the list
    // serves to count and cancel.
    std::erase_if(transfers_, [](const auto& weak) { return weak.expired(); });
    auto transfer = HttpTransfer::start(loop_, std::move(request), timeout, std::move(onEnd));
    transfers_.push_back(transfer);
    return transfer;
}

// Given to the poller and the reply queue, which the manager owns, hence the weak capture. Once
// the manager is gone the function returns null, so its users must expect that.
std::function<std::shared_ptr<HttpTransfer>(HttpRequest, Duration, HttpTransfer::EndHandler)>
ChannelManager::countedTransfers() {
    return [weak = weak_from_this()](HttpRequest request, Duration timeout,
                                     HttpTransfer::EndHandler onEnd) {
        const auto manager = weak.lock();
        return manager ? manager->startTransfer(std::move(request), timeout, std::move(onEnd))
                       : nullptr;
    };
}

size_t ChannelManager::liveTransferCount() {
    // Expired entries stay in the list until someone removes them, so they are dropped before
    // counting.
    std::erase_if(transfers_, [](const auto& weak) { return weak.expired(); });
    return transfers_.size();
}

}  // namespace orvex
