#pragma once

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/ChannelStore.h"

namespace orvex {

// A change `orvex channel` asks for could not be made; the message says why, for the user.
class ChannelEditError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The changes `orvex channel` makes, on settings held in memory: the daemon's, or the file's
// while no daemon runs. The same request drives both:
//
//   channel-add {channel: "telegram", token}   keeps the bot token in the secret store and
//                                               turns the bot on
//   channel-add {channel: "webhook"|bridged, replyURL?}
//                                               turns the bridged channel on (slack for
//                                               "webhook"), makes the webhook token if there is
//                                               none and answers "port"
//   channel-token {channel: "webhook"}          answers "token", made if there is none
//   channel-allow / channel-deny {channel, sender}
//   channel-enable / channel-disable / channel-remove {channel}
//
// Turning a channel on turns the channels on as a whole too. Every answer has a "summary" line
// for people; no summary holds a token. Throws ChannelEditError, with `store` unchanged, for a
// request it cannot carry out.
nlohmann::json editChannelSettings(ChannelStore& store, const nlohmann::json& request);

// What `orvex channel list` shows of the settings: each channel set up in any way ("channel",
// "enabled", "allowedSenders", "commandPrefix", "hasToken", "repliesByHook"; never a secret or
// a reply hook's address, which is one), "globallyEnabled", "webhookPort" and "problems", the
// parts of the file left out.
nlohmann::json channelListFields(const ChannelStore& store,
                                 const std::vector<std::string>& problems);

// True for the requests editChannelSettings makes.
bool isChannelEdit(const nlohmann::json& request);

// The channel named by a word of the command line: a channel's raw word in any case, or
// "webhook" for the channel the generic webhook carries (slack). Throws ChannelEditError.
ChannelType channelNamed(const std::string& word);

// The webhook token, made and kept in the secret store when there is none. Throws
// ChannelEditError when the store takes none.
std::string ensureWebhookAuthToken(ChannelStore& store);

}  // namespace orvex
