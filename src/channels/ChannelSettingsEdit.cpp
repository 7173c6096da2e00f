#include "channels/ChannelSettingsEdit.h"

#include <algorithm>

#include "base/TextTransforms.h"
#include "channels/AsciiCase.h"
#include "secrets/ChannelSecretStore.h"
#include "secrets/SecretMarker.h"

namespace orvex {
namespace {

std::string textField(const nlohmann::json& request, const char* key) {
    const auto found = request.find(key);
    return found != request.end() && found->is_string() ? found->get<std::string>() : "";
}

ChannelConfig& configOf(ChannelStore& store, ChannelType type) {
    for (ChannelConfig& config : store.channels) {
        if (config.type == type) {
            return config;
        }
    }
    ChannelConfig added;
    added.type = type;
    store.channels.push_back(std::move(added));
    return store.channels.back();
}

void enable(ChannelStore& store, ChannelConfig& config) {
    if (config.type == ChannelType::iMessage) {
        throw ChannelEditError(
            "iMessage cannot be turned on here: it needs the Messages "
            "application, which this system does not have");
    }
    config.isEnabled = true;
    store.isGloballyEnabled = true;
}

nlohmann::json addTelegram(ChannelStore& store, const nlohmann::json& request) {
    const std::string token = TextTransforms::trim(textField(request, "token"));
    if (token.empty()) {
        throw ChannelEditError("no bot token was given; nothing changed");
    }
    if (!ChannelSecretStore::save(token,
                                  ChannelSecretStore::apiTokenAccount(ChannelType::telegram))) {
        throw ChannelEditError("the secret store did not take the bot token; nothing changed");
    }
    ChannelConfig& config = configOf(store, ChannelType::telegram);
    config.apiToken = std::string(SecretMarker::keychain);
    enable(store, config);
    return {{"summary",
             config.allowedSenders.empty()
                 ? "Added the Telegram bot. No chat may run shortcuts yet: send the bot a "
                   "message, find its chat id with `orvex channel list`, then run `orvex channel "
                   "allow telegram CHAT_ID`"
                 : "Added the Telegram bot"}};
}

nlohmann::json addWebhook(ChannelStore& store, ChannelType type, const nlohmann::json& request) {
    if (type == ChannelType::iMessage) {
        throw ChannelEditError("iMessage does not come through the webhook");
    }
    ChannelConfig& config = configOf(store, type);
    if (request.contains("replyURL")) {
        const std::string replyURL = TextTransforms::trim(textField(request, "replyURL"));
        if (!replyURL.starts_with("https://") && !replyURL.starts_with("http://")) {
            throw ChannelEditError(
                "the reply address must be an http:// or https:// address; "
                "nothing changed");
        }
        config.outgoingWebhookURL = replyURL;
    }
    ensureWebhookAuthToken(store);
    enable(store, config);
    const uint16_t port = store.webhookPort == 0 ? ChannelStore{}.webhookPort : store.webhookPort;
    return {
        {"port", port},
        {"summary", "The webhook takes " + std::string(rawWord(type)) +
                        " messages at http://127.0.0.1:" + std::to_string(port) +
                        "/webhook (POST, JSON, with the header \"Authorization: Bearer TOKEN\"); "
                        "`orvex channel token webhook` shows the token"}};
}

}  // namespace

ChannelType channelNamed(const std::string& word) {
    if (equalsIgnoringASCIICase(word, "webhook")) {
        return ChannelType::slack;
    }
    for (ChannelType type : kAllChannelTypes) {
        if (equalsIgnoringASCIICase(word, rawWord(type))) {
            return type;
        }
    }
    throw ChannelEditError("no channel is called \"" + word +
                           "\"; the channels are telegram, webhook, slack, discord, teams, "
                           "whatsApp and signal");
}

std::string ensureWebhookAuthToken(ChannelStore& store) {
    if (const auto token = ChannelSecretStore::webhookAuthToken(store)) {
        return *token;
    }
    const std::string token = ChannelStore::generateWebhookAuthToken();
    if (!ChannelSecretStore::save(token, ChannelSecretStore::webhookAuthTokenAccount)) {
        throw ChannelEditError("the secret store did not take the webhook token");
    }
    store.webhookAuthToken = std::string(SecretMarker::keychain);
    return token;
}

nlohmann::json channelListFields(const ChannelStore& store,
                                 const std::vector<std::string>& problems) {
    nlohmann::json channels = nlohmann::json::array();
    for (const ChannelConfig& config : store.channels) {
        if (config == ChannelConfig{.type = config.type}) {
            continue;
        }
        channels.push_back({{"channel", rawWord(config.type)},
                            {"enabled", config.isEnabled},
                            {"allowedSenders", config.allowedSenders},
                            {"commandPrefix", config.commandPrefix},
                            {"hasToken", config.apiToken.has_value()},
                            {"repliesByHook", config.outgoingWebhookURL.has_value()}});
    }
    return {
        {"channels", std::move(channels)},
        {"globallyEnabled", store.isGloballyEnabled},
        {"webhookPort", store.webhookPort == 0 ? ChannelStore{}.webhookPort : store.webhookPort},
        {"problems", problems}};
}

bool isChannelEdit(const nlohmann::json& request) {
    static const std::string kEdits[] = {"channel-add",   "channel-token",  "channel-allow",
                                         "channel-deny",  "channel-enable", "channel-disable",
                                         "channel-remove"};
    const std::string name = textField(request, "request");
    return std::ranges::find(kEdits, name) != std::end(kEdits);
}

nlohmann::json editChannelSettings(ChannelStore& store, const nlohmann::json& request) {
    const std::string name = textField(request, "request");
    const std::string word = textField(request, "channel");
    const ChannelType type = channelNamed(word);
    const std::string channel(rawWord(type));
    ChannelStore edited = store;
    nlohmann::json answer;
    if (name == "channel-add") {
        answer = type == ChannelType::telegram ? addTelegram(edited, request)
                                               : addWebhook(edited, type, request);
    } else if (name == "channel-token") {
        if (type == ChannelType::telegram || type == ChannelType::iMessage) {
            throw ChannelEditError(
                "only the webhook has a token to show; the Telegram bot's is "
                "the one its maker gave you");
        }
        answer = {{"token", ensureWebhookAuthToken(edited)}, {"summary", ""}};
    } else if (name == "channel-allow" || name == "channel-deny") {
        const std::string sender = TextTransforms::trim(textField(request, "sender"));
        if (sender.empty()) {
            throw ChannelEditError("no sender was given");
        }
        std::vector<std::string>& allowed = configOf(edited, type).allowedSenders;
        const bool listed = std::ranges::find(allowed, sender) != allowed.end();
        if (name == "channel-allow") {
            if (!listed) {
                allowed.push_back(sender);
            }
            answer = {{"summary", "Allowed " + sender + " on " + channel}};
        } else {
            std::erase(allowed, sender);
            answer = {{"summary", listed ? "Denied " + sender + " on " + channel
                                         : sender + " was not allowed on " + channel}};
        }
    } else if (name == "channel-enable") {
        enable(edited, configOf(edited, type));
        answer = {{"summary", "Enabled " + channel}};
    } else if (name == "channel-disable") {
        configOf(edited, type).isEnabled = false;
        answer = {{"summary", "Disabled " + channel}};
    } else if (name == "channel-remove") {
        ChannelConfig& config = configOf(edited, type);
        ChannelSecretStore::save("", ChannelSecretStore::apiTokenAccount(type));
        config = ChannelConfig{.type = type};
        answer = {{"summary", "Removed " + channel + "'s settings"}};
    } else {
        throw ChannelEditError("unknown channel request '" + name + "'");
    }
    answer["channel"] = channel;
    store = std::move(edited);
    return answer;
}

}  // namespace orvex
