#include "channels/ChannelCommand.h"

#include "base/SystemLog.h"
#include "base/TextTransforms.h"
#include "base/Utf8.h"

namespace orvex {
namespace {

const Logger kLog("ChannelManager");

// Senders and shortcut names are compared the way people write them: case and accents typed
// differently still name the same thing.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return TextTransforms::foldCase(a) == TextTransforms::foldCase(b);
}

std::string lowered(std::string_view text) {
    return TextTransforms::changeCase(text, TextTransforms::CaseChange::lower, "");
}

// `text` without its first `count` code points.
std::string_view dropCodePoints(std::string_view text, size_t count) {
    return text.substr(utf8PrefixOfCodePoints(text, count).size());
}

std::string trimBlanks(std::string_view text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

// Only the identifier the channel vouches for (chat id, handle, user id) lets a sender in. A
// display name is whatever the sender chose to be called, so anybody could take an allowed one.
bool senderAllowed(const ChannelConfig& config, const ChannelMessage& message) {
    for (const std::string& entry : config.allowedSenders) {
        if (sameIgnoringCase(entry, message.sender)) {
            return true;
        }
    }
    return false;
}

const ChannelConfig* configFor(const ChannelStore& store, ChannelType type) {
    for (const ChannelConfig& config : store.channels) {
        if (config.type == type) {
            return &config;
        }
    }
    return nullptr;
}

}  // namespace

ChannelCommand decideChannelCommand(const ChannelStore& store, const ChannelMessage& message,
                                    const DataStore& document) {
    const ChannelConfig* config = configFor(store, message.channelType);
    if (!store.isGloballyEnabled || config == nullptr || !config->isEnabled) {
        return {};
    }
    if (config->allowedSenders.empty()) {
        kLog.log("Sender '" + message.sender +
                 "' rejected — allowedSenders is empty (deny-all default)");
        return {.reply = ChannelReplyText::kSenderNotAuthorized};
    }
    if (!senderAllowed(*config, message)) {
        kLog.log("Sender '" + message.sender + "' not in allowed list for " +
                 std::string(rawWord(message.channelType)));
        return {.reply = ChannelReplyText::kSenderNotAuthorized};
    }

    // Text from the network may be anything; the case mapping wants UTF-8.
    const std::string text = TextTransforms::trim(sanitizedUtf8(message.text));
    const std::string prefix = sanitizedUtf8(config->commandPrefix);
    // A prefix that ends in a blank ("run ") also matches its word alone: the trimmed text
    // "Run" asks to run something without saying what, and is answered as such.
    const std::string loweredText = lowered(text);
    const bool prefixAlone = loweredText == lowered(trimBlanks(prefix));
    if (!prefixAlone && !loweredText.starts_with(lowered(prefix))) {
        return {};
    }
    const std::string name =
        prefixAlone ? std::string()
                    : TextTransforms::trim(dropCodePoints(text, codePointCount(prefix)));
    if (name.empty()) {
        return {.reply = "No shortcut name provided after '" + trimBlanks(prefix) + "'."};
    }
    for (const Shortcut& shortcut : document.shortcuts) {
        if (!sameIgnoringCase(shortcut.name, name)) {
            continue;
        }
        if (!shortcut.isActive) {
            return {.reply = "Shortcut '" + name + "' is currently disabled."};
        }
        return {.shortcutToRun = shortcut.id, .reply = "Running '" + shortcut.name + "'."};
    }
    return {.reply = "Shortcut '" + name + "' not found."};
}

}  // namespace orvex
