#include "channels/WebhookAnswer.h"

#include <nlohmann/json.hpp>
#include <variant>

#include "base/PercentEncoding.h"
#include "base/SecretComparison.h"
#include "base/Utf8.h"
#include "channels/AsciiCase.h"

namespace orvex {
namespace {

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::optional<std::string> queryToken(std::string_view target) {
    const size_t question = target.find('?');
    if (question == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view query = target.substr(question + 1);
    query = query.substr(0, query.find('#'));
    while (!query.empty()) {
        const size_t amp = query.find('&');
        const std::string_view item = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const size_t equals = item.find('=');
        const std::string_view name = item.substr(0, equals);
        if (name.size() == 5 && startsWithIgnoringASCIICase(name, "token")) {
            if (equals == std::string_view::npos) {
                return std::string();
            }
            return PercentEncoding::decode(item.substr(equals + 1));
        }
    }
    return std::nullopt;
}

std::optional<std::string> stringMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

const nlohmann::json* objectMember(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    return found != object.end() && found->is_object() ? &*found : nullptr;
}

ChannelMessage webhookMessage(ChannelType type, std::string sender,
                              std::optional<std::string> displayName, std::string text,
                              WallTime receivedAt) {
    ChannelMessage message;
    message.channelType = type;
    message.sender = std::move(sender);
    message.senderDisplayName = std::move(displayName);
    message.text = std::move(text);
    message.receivedAt = receivedAt;
    message.isWebhook = true;
    return message;
}

// What a body carries: no message, a message by the first shape it has, or the refusal of the
// channel it names.
using BodyMessage = std::variant<std::monostate, ChannelMessage, WebhookAnswer>;

bool arrivesThroughBridges(ChannelType type) {
    return type != ChannelType::telegram && type != ChannelType::iMessage;
}

// The message of a body in the generic shape, or the refusal of a channel it cannot name. Only
// the channels that arrive through bridges can be named: a webhook caller must not pass for a
// Telegram chat or an iMessage handle, whose allowed lists trust the sender's identity.
// "channelType" is the name the stored form of a message uses and must name such a channel;
// "channel" may be a bridge's own channel name too, so an unknown one means Slack.
BodyMessage genericMessage(const nlohmann::json& body, std::string text, WallTime receivedAt) {
    ChannelType type = ChannelType::slack;
    if (const auto named = body.find("channelType"); named != body.end()) {
        const std::optional<ChannelType> found =
            named->is_string() ? channelTypeFromRawWord(named->get<std::string>()) : std::nullopt;
        if (!found || !arrivesThroughBridges(*found)) {
            return WebhookAnswers::unknownChannelType();
        }
        type = *found;
    } else if (const std::optional<ChannelType> found =
                   channelTypeFromRawWord(stringMember(body, "channel").value_or(""));
               found && arrivesThroughBridges(*found)) {
        type = *found;
    }
    return webhookMessage(type, stringMember(body, "sender").value_or("unknown"),
                          stringMember(body, "senderDisplayName"), std::move(text), receivedAt);
}

BodyMessage messageOf(const nlohmann::json& body, WallTime receivedAt) {
    static const nlohmann::json kNoObject = nlohmann::json::object();
    if (const nlohmann::json* event = objectMember(body, "event")) {
        if (auto text = stringMember(*event, "text")) {
            return webhookMessage(ChannelType::slack,
                                  stringMember(*event, "user").value_or("unknown"), std::nullopt,
                                  std::move(*text), receivedAt);
        }
    }
    const nlohmann::json* author = objectMember(body, "author");
    if (auto content = stringMember(body, "content"); content && author != nullptr) {
        return webhookMessage(ChannelType::discord, stringMember(*author, "id").value_or("unknown"),
                              stringMember(*author, "username"), std::move(*content), receivedAt);
    }
    if (auto text = stringMember(body, "text")) {
        // The generic shape names its channel, or its sender without a Teams "from"; a body with
        // a "text" and neither is a Teams activity.
        const nlohmann::json* from = objectMember(body, "from");
        if (body.contains("channelType") || (!from && stringMember(body, "sender"))) {
            return genericMessage(body, std::move(*text), receivedAt);
        }
        return webhookMessage(
            ChannelType::teams, stringMember(from ? *from : kNoObject, "id").value_or("unknown"),
            stringMember(from ? *from : kNoObject, "name"), std::move(*text), receivedAt);
    }
    return std::monostate{};
}

}  // namespace

std::string WebhookAnswer::httpText() const {
    // Only the success keeps its own reason; every refusal says "Bad Request", as callers of
    // the listener have always seen it.
    return "HTTP/1.1 " + std::to_string(status) + " " + (status == 200 ? "OK" : "Bad Request") +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

namespace WebhookAnswers {
WebhookAnswer accepted() {
    return {.status = 200, .body = R"({"ok":true})"};
}
WebhookAnswer unauthorized() {
    return {.status = 401, .body = "Unauthorized"};
}
WebhookAnswer invalidJSON() {
    return {.status = 400, .body = "Invalid JSON"};
}
WebhookAnswer malformed() {
    return {.status = 400, .body = "Malformed request"};
}
WebhookAnswer tooLarge() {
    return {.status = 413, .body = "Request too large"};
}
WebhookAnswer timedOut() {
    return {.status = 408, .body = "Request timed out"};
}
WebhookAnswer unknownChannelType() {
    return {.status = 400,
            .body = "channelType must be one of whatsApp, slack, discord, signal, teams"};
}
WebhookAnswer chunkedNotSupported() {
    return {.status = 501,
            .body =
                "Transfer-Encoding (chunked) is not supported: send the body with a "
                "Content-Length"};
}
WebhookAnswer busy() {
    return {.status = 503, .body = "Too many connections at once: try again"};
}
}  // namespace WebhookAnswers

bool isWebhookRequestAuthorized(const WebhookRequest& request,
                                const std::optional<std::string>& expectedToken) {
    if (!expectedToken || expectedToken->empty()) {
        return false;
    }
    if (const std::optional<std::string_view> authorization = request.header("authorization")) {
        std::string_view value = trimmed(*authorization);
        if (startsWithIgnoringASCIICase(value, "bearer ")) {
            value = trimmed(value.substr(7));
        }
        return equalInConstantTime(value, *expectedToken);
    }
    const std::optional<std::string> token = queryToken(request.target);
    return token && equalInConstantTime(*token, *expectedToken);
}

WebhookAnswer answerWebhookRequest(const WebhookRequest& request,
                                   const std::optional<std::string>& expectedToken,
                                   WallTime receivedAt) {
    if (!isWebhookRequestAuthorized(request, expectedToken)) {
        return WebhookAnswers::unauthorized();
    }
    if (!isValidUtf8(request.body)) {
        return WebhookAnswers::invalidJSON();
    }
    const nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (!body.is_object()) {
        return WebhookAnswers::invalidJSON();
    }
    auto message = messageOf(body, receivedAt);
    if (WebhookAnswer* refusal = std::get_if<WebhookAnswer>(&message)) {
        return std::move(*refusal);
    }
    WebhookAnswer answer = WebhookAnswers::accepted();
    if (ChannelMessage* taken = std::get_if<ChannelMessage>(&message)) {
        answer.message = std::move(*taken);
    }
    return answer;
}

}  // namespace orvex
