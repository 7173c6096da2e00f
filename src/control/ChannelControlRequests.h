#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include "base/RunLoop.h"
#include "control/ControlRequestHandler.h"

namespace orvex {

class ChannelManager;
struct ChannelReload;

// The control socket's channel requests, made on the running daemon's channel settings:
//
//   channel-list               the settings as channelListFields gives them, each channel with
//                              what it last saw while the daemon ran ("lastMessageAt" in seconds
//                              since 1970, "lastSender", "lastSenderName", "lastError")
//   channel-add, -token, -allow, -deny, -enable, -disable, -remove
//                              the change editChannelSettings makes, saved and in effect at once
//                              (the adapters whose settings changed start again: "restarted")
//
//   channel-test {channel, text, sender?}
//                              the text as if the sender (else the channel's first allowed one)
//                              had sent it: decided and run as a chat's message; answers
//                              "sender", "reply" (shown, not sent) and "ran", the shortcut run
//
// Failures answer the edit's own message; the settings are then unchanged.
//
// Threads: handle() may be called from any thread; it hops to the loop, where the manager
// lives, and replies from there. The object must outlive the loop's run.
class ChannelControlRequests {
  public:
    ChannelControlRequests(RunLoop& loop, std::shared_ptr<ChannelManager> channels)
        : loop_(loop), channels_(std::move(channels)) {}

    // True for the requests answered here.
    static bool handles(const nlohmann::json& request);
    void handle(const nlohmann::json& request, ControlRequestHandler::Reply reply);

  private:
    nlohmann::json answer(const nlohmann::json& request);
    nlohmann::json list() const;
    nlohmann::json test(const nlohmann::json& request);

    RunLoop& loop_;
    std::shared_ptr<ChannelManager> channels_;
};

// What a reload did to the channels, as the reload request answers it under "channels":
// "problems" (the parts of the settings file left out), "restarted" (the adapters started
// again) and "unreadable" when the file could not be read and the settings in use stayed.
nlohmann::json channelReloadFields(const ChannelReload& reload);

}  // namespace orvex
