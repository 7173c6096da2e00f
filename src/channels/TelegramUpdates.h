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
    // The "update_id" (as sent, or "none") of each update that no offset can confirm, whose
    // message is therefore left out: the server would send it again with every poll.
    std::vector<std::string> unconfirmable{};
};

// Reads a getUpdates answer. Nothing when it is not a JSON object whose "ok" is true and whose
// "result" is a list: the next poll then asks again from `offset`. Each update whose "update_id"
// the offset can pass (an integer at or above the offset so far, below the largest 64-bit
// integer) moves the offset past it, whether or not it carries a text message; any other update
// is unconfirmable and its message is skipped, since the server would hand it out again and
// again. A message is taken when it has a string "text" and a "chat" with an integer "id" (the
// sender), with the first name of "from" as the display name. Pure; safe from any thread.
std::optional<TelegramUpdates> readTelegramUpdates(std::string_view body, int64_t offset,
                                                   WallTime receivedAt);

// The address of a Bot API method for a bot: the base, "/bot", the token and "/" and the method.
std::string telegramMethodURL(std::string_view base, std::string_view token,
                              std::string_view method);

}  // namespace orvex
