#pragma once

#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/Uuid.h"
#include "model/ChannelConfig.h"

namespace orvex {

// One message received on a remote channel.
struct ChannelMessage {
    Uuid id = Uuid::random();
    ChannelType channelType = ChannelType::iMessage;
    // A handle, chat id or user id, as the channel names the sender.
    std::string sender{};
    std::optional<std::string> senderDisplayName{};
    std::string text{};
    WallTime receivedAt{};
    bool isWebhook = false;

    bool operator==(const ChannelMessage&) const = default;
};

}  // namespace orvex
