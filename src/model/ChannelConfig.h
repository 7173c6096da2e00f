#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// A remote channel kind. Its raw word names it in the settings file and, lower-cased, in the
// secret store's account names.
enum class ChannelType { iMessage, whatsApp, telegram, slack, discord, signal, teams };

inline constexpr ChannelType kAllChannelTypes[] = {
    ChannelType::iMessage, ChannelType::whatsApp, ChannelType::telegram, ChannelType::slack,
    ChannelType::discord,  ChannelType::signal,   ChannelType::teams,
};

std::string_view rawWord(ChannelType type);
std::optional<ChannelType> channelTypeFromRawWord(std::string_view word);

// One channel's settings.
struct ChannelConfig {
    ChannelType type = ChannelType::iMessage;
    bool isEnabled = false;
    // Senders allowed to run shortcuts; an empty list denies everybody.
    std::vector<std::string> allowedSenders{};
    // What a message must begin with to be a command, compared ignoring case.
    std::string commandPrefix = "run ";
    // Where replies are posted for Slack, Discord and Teams.
    std::optional<std::string> outgoingWebhookURL{};
    // The bot token, or the marker saying it lives in the secret store.
    std::optional<std::string> apiToken{};

    // One disabled configuration per channel type, in the order of ChannelType, denying every
    // sender until the user lists some.
    static std::vector<ChannelConfig> defaults();

    bool operator==(const ChannelConfig&) const = default;
};

}  // namespace orvex
