#include <gtest/gtest.h>

#include <string>

#include "channels/WebhookAnswer.h"

namespace orvex {
namespace {

WebhookRequest request(std::string target, std::vector<std::pair<std::string, std::string>> headers,
                       std::string body = R"({"text":"run A"})") {
    return WebhookRequest{.method = "POST",
                          .target = std::move(target),
                          .headers = std::move(headers),
                          .body = std::move(body)};
}

TEST(WebhookAnswerTest, TheTokenComesFromTheAuthorizationHeaderElseTheQuery) {
    const std::optional<std::string> token = "s3cr3t+/=";
    struct Case {
        const char* what;
        WebhookRequest request;
        bool authorized;
    };
    const Case cases[] = {
        {"bearer in capitals", request("/", {{"Authorization", "BEARER   s3cr3t+/= "}}), true},
        {"bare token", request("/", {{"authorization", "s3cr3t+/="}}), true},
        {"query token, name in any case, percent-decoded",
         request("/?a=1&TOKEN=s3cr3t%2B%2F%3D", {}), true},
        {"wrong header beats a right query",
         request("/?token=s3cr3t%2B%2F%3D", {{"Authorization", "Bearer nope"}}), false},
        {"prefix of the token", request("/", {{"Authorization", "Bearer s3cr3t"}}), false},
        {"no token at all", request("/", {}), false},
        {"token parameter without value", request("/?token", {}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(isWebhookRequestAuthorized(c.request, token), c.authorized);
    }
    EXPECT_FALSE(isWebhookRequestAuthorized(request("/?token=", {}), std::string()));
    EXPECT_FALSE(isWebhookRequestAuthorized(request("/", {{"Authorization", "x"}}), std::nullopt));
}

TEST(WebhookAnswerTest, BodiesBecomeMessagesByTheirShape) {
    struct Case {
        const char* body;
        std::optional<ChannelType> type;
        std::string sender;
        std::optional<std::string> displayName;
        std::string text;
    };
    const Case cases[] = {
        {R"({"event":{"text":"run A","user":"U1"}})", ChannelType::slack, "U1", std::nullopt,
         "run A"},
        {R"({"event":{"text":"run A"}})", ChannelType::slack, "unknown", std::nullopt, "run A"},
        {R"({"content":"run B","author":{"id":"D1","username":"dee"}})", ChannelType::discord, "D1",
         "dee", "run B"},
        {R"({"text":"run C","from":{"id":"T1","name":"Tea"}})", ChannelType::teams, "T1", "Tea",
         "run C"},
        {R"({"text":"run C"})", ChannelType::teams, "unknown", std::nullopt, "run C"},
        {R"({"text":"run D","sender":"+4912","channel":"signal"})", ChannelType::signal, "+4912",
         std::nullopt, "run D"},
        {R"({"text":"run D","sender":"+4912","channel":"telegram"})", ChannelType::slack, "+4912",
         std::nullopt, "run D"},
        {R"({"text":"run D","sender":"x"})", ChannelType::slack, "x", std::nullopt, "run D"},
        // The stored form of a message names its channel by "channelType", ahead of "channel".
        {R"({"text":"run E","sender":"+31","senderDisplayName":"Wim","channelType":"whatsApp"})",
         ChannelType::whatsApp, "+31", "Wim", "run E"},
        {R"({"text":"run E","sender":"x","channelType":"discord","channel":"signal"})",
         ChannelType::discord, "x", std::nullopt, "run E"},
        {R"({"text":"run E","channelType":"teams"})", ChannelType::teams, "unknown", std::nullopt,
         "run E"},
        {R"({"content":"run B"})", std::nullopt, "", std::nullopt, ""},
        {R"({"hello":1})", std::nullopt, "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const WebhookAnswer answer =
            answerWebhookRequest(request("/?token=t", {}, c.body), std::string("t"), WallTime{});
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, R"({"ok":true})");
        ASSERT_EQ(answer.message.has_value(), c.type.has_value());
        if (answer.message) {
            EXPECT_EQ(answer.message->channelType, *c.type);
            EXPECT_EQ(answer.message->sender, c.sender);
            EXPECT_EQ(answer.message->senderDisplayName, c.displayName);
            EXPECT_EQ(answer.message->text, c.text);
            EXPECT_TRUE(answer.message->isWebhook);
        }
    }
}

TEST(WebhookAnswerTest, RefusalsAndTheirBytes) {
    const WebhookAnswer refused =
        answerWebhookRequest(request("/?token=bad", {}), std::string("t"), WallTime{});
    EXPECT_EQ(refused.httpText(),
              "HTTP/1.1 401 Bad Request\r\nContent-Type: application/json\r\nContent-Length: "
              "12\r\nConnection: close\r\n\r\nUnauthorized");
    for (const char* body : {"[1,2]", "not json", "\xff\xfe{}", ""}) {
        const WebhookAnswer answer =
            answerWebhookRequest(request("/?token=t", {}, body), std::string("t"), WallTime{});
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body, "Invalid JSON");
    }
    // A channel the caller names explicitly is never quietly taken for another one.
    for (const char* channelType : {R"("telegram")", R"("iMessage")", R"("fax")", "7", "null"}) {
        SCOPED_TRACE(channelType);
        const WebhookAnswer answer = answerWebhookRequest(
            request(
                "/?token=t", {},
                std::string(R"({"text":"run A","sender":"x","channelType":)") + channelType + "}"),
            std::string("t"), WallTime{});
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body,
                  "channelType must be one of whatsApp, slack, discord, signal, teams");
        EXPECT_FALSE(answer.message);
    }
    EXPECT_EQ(WebhookAnswers::accepted().httpText(),
              "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
              "11\r\nConnection: close\r\n\r\n{\"ok\":true}");
}

}  // namespace
}  // namespace orvex
