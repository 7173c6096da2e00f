#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "model/ChannelMessage.h"

namespace orvex {

// What one answer of the Bot API's getUpdates brings: the offset of the next poll and the text
// messages, in the order the server sent them.
struct TelegramUpdates {
    int64_t nextOffset = 0;
    std::vector<ChannelMessage> messages{};
    // For each message, the offset that asks for what came after it: a poller stopped by a
    // message resumes there, so the rest of the answer is asked for again rather than lost.
    std::vector<int64_t> offsetsPastMessages{};
};

// Reads a getUpdates answer. Nothing when it is not a JSON object whose "ok" is true and whose
// "result" is a list: the next poll then asks again from `offset`. Each update with an integer
// "update_id" moves the offset past it, whether or not it carries a text message; a message is
// taken when it has a string "text" and a "chat" with an integer "id" (the sender), with the
// first name of "from" as the display name. Pure; safe from any thread.
std::optional<TelegramUpdates> readTelegramUpdates(std::string_view body, int64_t offset,
                                                   WallTime receivedAt);

// The address of a Bot API method for a bot: the base, "/bot", the token and "/" and the method.
std::string telegramMethodURL(std::string_view base, std::string_view token,
                              std::string_view method);

}  // namespace orvex
