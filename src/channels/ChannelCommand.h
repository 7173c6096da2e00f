#pragma once

#include <optional>
#include <string>

#include "model/ChannelMessage.h"
#include "model/ChannelStore.h"
#include "model/DataStore.h"
#include "model/EntityID.h"

namespace orvex {

// What one received message asks for: the shortcut to run, if any, and the text to answer.
struct ChannelCommand {
    std::optional<EntityID> shortcutToRun{};
    std::optional<std::string> reply{};
};

// Decides what a message from a remote channel does, before anything runs: the channel must be
// on, the sender's identifier must be on its allowed list (an empty list denies everybody; a
// display name never counts, since the sender picks it), and the text must
// begin with the channel's command prefix followed by the name of an active shortcut. Writes the
// refusals to the operator log. Pure apart from that log; safe from any thread.
ChannelCommand decideChannelCommand(const ChannelStore& store, const ChannelMessage& message,
                                    const DataStore& document);

// The reply texts, as the sender sees them.
namespace ChannelReplyText {
inline constexpr const char* kSenderNotAuthorized = "Sender not authorized.";
}

}  // namespace orvex
