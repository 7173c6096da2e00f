#pragma once

#include <cstdint>
#include <optional>
#include <string>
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

    // A new unguessable token: 32 bytes of secure randomness as 64 lower-case hexadecimal
    // characters.
    static std::string generateWebhookAuthToken();

    bool operator==(const ChannelStore&) const = default;
};

}  // namespace orvex
