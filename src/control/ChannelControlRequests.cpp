#include "control/ChannelControlRequests.h"

#include "channels/ChannelManager.h"
#include "channels/ChannelSettingsEdit.h"

namespace orvex {

bool ChannelControlRequests::handles(const nlohmann::json& request) {
    const std::string name = request.value("request", "");
    return name == "channel-list" || name == "channel-test" || isChannelEdit(request);
}

void ChannelControlRequests::handle(const nlohmann::json& request,
                                    ControlRequestHandler::Reply reply) {
    loop_.post([this, request, reply = std::move(reply)] {
        try {
            reply(ControlRequestHandler::success(answer(request)));
        } catch (const std::exception& error) {
            reply(ControlRequestHandler::failure(error.what()));
        }
    });
}

nlohmann::json ChannelControlRequests::answer(const nlohmann::json& request) {
    if (request.value("request", "") == "channel-list") {
        return list();
    }
    if (request.value("request", "") == "channel-test") {
        return test(request);
    }
    ChannelStore store = channels_->channelStore();
    nlohmann::json answer = editChannelSettings(store, request);
    answer["restarted"] = channels_->apply(std::move(store));
    answer["file"] = channels_->storeFile().string();
    return answer;
}

nlohmann::json ChannelControlRequests::list() const {
    nlohmann::json fields =
        channelListFields(channels_->channelStore(), channels_->settingsProblems());
    for (nlohmann::json& channel : fields["channels"]) {
        const ChannelActivity seen =
            channels_->activity(channelNamed(channel["channel"].get<std::string>()));
        if (seen.lastMessageAt) {
            channel["lastMessageAt"] = std::chrono::duration_cast<std::chrono::seconds>(
                                           seen.lastMessageAt->time_since_epoch())
                                           .count();
            channel["lastSender"] = seen.lastSender;
            if (seen.lastSenderName) {
                channel["lastSenderName"] = *seen.lastSenderName;
            }
        }
        if (seen.lastError) {
            channel["lastError"] = *seen.lastError;
        }
    }
    fields["running"] = true;
    fields["listening"] = channels_->webhookListenerPort().has_value();
    return fields;
}

nlohmann::json ChannelControlRequests::test(const nlohmann::json& request) {
    const ChannelType type = channelNamed(request.value("channel", ""));
    std::string sender = request.value("sender", "");
    if (sender.empty()) {
        // The first allowed sender stands in for the user's own chat; with none, the test shows
        // the refusal every sender gets.
        const auto config = channels_->config(type);
        sender = config && !config->allowedSenders.empty() ? config->allowedSenders.front()
                                                           : "orvex-channel-test";
    }
    const ChannelManager::TestOutcome outcome =
        channels_->testMessage(type, sender, request.value("text", ""));
    nlohmann::json answer = {{"channel", rawWord(type)}, {"sender", sender}};
    if (outcome.reply) {
        answer["reply"] = *outcome.reply;
    }
    if (outcome.shortcutRun) {
        answer["ran"] = *outcome.shortcutRun;
    }
    return answer;
}

nlohmann::json channelReloadFields(const ChannelReload& reload) {
    return {{"problems", reload.problems},
            {"restarted", reload.restarted},
            {"unreadable", reload.unreadable}};
}

}  // namespace orvex
