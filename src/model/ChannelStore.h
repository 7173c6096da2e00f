#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ChannelConfig.h"

namespace orvex {

// The remote channels' settings document.
struct ChannelStore {
    std::vector<ChannelConfig> channels = ChannelConfig::defaults();
    uint16_t webhookPort = 9823;
    bool isGloballyEnabled = false;
    // The token webhook callers must present, or the marker saying it lives in the secret store.
    std::optional<std::string> webhookAuthToken{};
    bool webhookLoopbackOnly = true;
    // Where the Telegram Bot API is reached: the public service unless the user points it at a
    // local Bot API server or a relay.
    std::string telegramAPIBaseURL = std::string(kDefaultTelegramAPIBaseURL);

    static constexpr std::string_view kDefaultTelegramAPIBaseURL = "https://api.telegram.org";

    // A new unguessable token: 32 bytes of secure randomness as 64 lower-case hexadecimal
    // characters.
    static std::string generateWebhookAuthToken();

    bool operator==(const ChannelStore&) const = default;
};

}  // namespace orvex
