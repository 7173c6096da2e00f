#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "channels/WebhookRequestReader.h"
#include "model/ChannelMessage.h"

namespace orvex {

// The listener's answer to one request, and the message the request carried, if any.
struct WebhookAnswer {
    int status = 200;
    std::string body;
    std::optional<ChannelMessage> message{};

    // The bytes written back: status line, JSON content type, length, "Connection: close" and
    // the body.
    std::string httpText() const;
};

// The answers a webhook caller can get.
namespace WebhookAnswers {
WebhookAnswer accepted();
WebhookAnswer unauthorized();
WebhookAnswer invalidJSON();
WebhookAnswer malformed();
WebhookAnswer tooLarge();
WebhookAnswer timedOut();
WebhookAnswer unknownChannelType();
WebhookAnswer chunkedNotSupported();
WebhookAnswer busy();
}  // namespace WebhookAnswers

// Whether a request carries the expected token: the Authorization header when present ("Bearer"
// in any case, then the token; or the bare token), else a "token" query parameter. Without an
// expected token nothing is authorized.
bool isWebhookRequestAuthorized(const WebhookRequest& request,
                                const std::optional<std::string>& expectedToken);

// Answers a complete request: 401 unless authorized, 400 when the body is not a JSON object,
// otherwise 200 with the message of the first shape the object has (a Slack event, a Discord
// message, a generic {"text", "sender", "channelType" or "channel", "senderDisplayName"} from a
// bridged channel, or a Teams activity), if any. A "channelType" that names no channel a bridge
// can carry gets 400 and runs nothing. Pure; safe from any thread.
WebhookAnswer answerWebhookRequest(const WebhookRequest& request,
                                   const std::optional<std::string>& expectedToken,
                                   WallTime receivedAt);

}  // namespace orvex
