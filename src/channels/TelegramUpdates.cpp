#include "channels/TelegramUpdates.h"

#include <limits>
#include <nlohmann/json.hpp>

#include "base/Utf8.h"

namespace orvex {
namespace {

// An id is shown in the log; whatever a server sends as one, a line shows no more of it.
constexpr size_t kLongestShownID = 40;

std::optional<int64_t> integerOf(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_number_integer()) {
        return std::nullopt;
    }
    if (found->is_number_unsigned() &&
        found->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return std::nullopt;
    }
    return found->get<int64_t>();
}

std::optional<ChannelMessage> messageOf(const nlohmann::json& update, WallTime receivedAt) {
    const auto message = update.find("message");
    if (message == update.end() || !message->is_object()) {
        return std::nullopt;
    }
    const auto text = message->find("text");
    const auto chat = message->find("chat");
    if (text == message->end() || !text->is_string() || chat == message->end() ||
        !chat->is_object()) {
        return std::nullopt;
    }
    const std::optional<int64_t> chatID = integerOf(*chat, "id");
    if (!chatID) {
        return std::nullopt;
    }
    ChannelMessage result;
    result.channelType = ChannelType::telegram;
    result.sender = std::to_string(*chatID);
    result.text = text->get<std::string>();
    result.receivedAt = receivedAt;
    const auto from = message->find("from");
    if (from != message->end() && from->is_object()) {
        const auto firstName = from->find("first_name");
        if (firstName != from->end() && firstName->is_string()) {
            result.senderDisplayName = firstName->get<std::string>();
        }
    }
    return result;
}

}  // namespace

std::optional<TelegramUpdates> readTelegramUpdates(std::string_view body, int64_t offset,
                                                   WallTime receivedAt) {
    // Invalid UTF-8 from the server is replaced rather than refused, so that one odd byte
    // neither stalls the offset nor loses the other updates.
    const nlohmann::json answer = nlohmann::json::parse(sanitizedUtf8(body), nullptr, false);
    if (!answer.is_object()) {
        return std::nullopt;
    }
    const auto ok = answer.find("ok");
    const auto result = answer.find("result");
    if (ok == answer.end() || *ok != true || result == answer.end() || !result->is_array()) {
        return std::nullopt;
    }
    TelegramUpdates updates{.nextOffset = offset};
    for (const nlohmann::json& update : *result) {
        if (!update.is_object()) {
            continue;
        }
        const std::optional<int64_t> id = integerOf(update, "update_id");
        if (!id || *id < updates.nextOffset || *id == std::numeric_limits<int64_t>::max()) {
            const auto sent = update.find("update_id");
            std::string shown = sent == update.end() ? "none" : sent->dump();
            if (shown.size() > kLongestShownID) {
                shown = shown.substr(0, kLongestShownID) + "...";
            }
            updates.unconfirmable.push_back(std::move(shown));
            continue;
        }
        updates.nextOffset = *id + 1;
        if (std::optional<ChannelMessage> message = messageOf(update, receivedAt)) {
            updates.messages.push_back(std::move(*message));
            updates.offsetsPastMessages.push_back(updates.nextOffset);
        }
    }
    return updates;
}

std::string telegramMethodURL(std::string_view base, std::string_view token,
                              std::string_view method) {
    std::string url(base);
    while (!url.empty() && url.back() == '/') {
        url.pop_back();
    }
    return url + "/bot" + std::string(token) + "/" + std::string(method);
}

}  // namespace orvex
