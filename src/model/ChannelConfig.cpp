/*
 * Maps channel types to their raw words and back, and builds the default list, with
 * kAllChannelTypes driving both the lookup and the list.
 */
#include "model/ChannelConfig.h"

namespace orvex {

std::string_view rawWord(ChannelType type) {
    switch (type) {
        case ChannelType::iMessage:
            return "iMessage";
        case ChannelType::whatsApp:
            return "whatsApp";
        case ChannelType::telegram:
            return "telegram";
        case ChannelType::slack:
            return "slack";
        case ChannelType::discord:
            return "discord";
        case ChannelType::signal:
            return "signal";
        case ChannelType::teams:
            return "teams";
    }
    // Reached only by a value outside the enumeration, such as one cast from an integer.
    return "iMessage";
}

std::optional<ChannelType> channelTypeFromRawWord(std::string_view word) {
    for (ChannelType type : kAllChannelTypes) {
        // Compared byte for byte, so "Slack" does not match "slack".
        if (rawWord(type) == word) {
            return type;
        }
    }
    return std::nullopt;
}

std::vector<ChannelConfig> ChannelConfig::defaults() {
    std::vector<ChannelConfig> configs;
    for (ChannelType type : kAllChannelTypes) {
        ChannelConfig config;
        config.type = type;
        configs.push_back(std::move(config));
    }
    return configs;
}

}  // namespace orvex
