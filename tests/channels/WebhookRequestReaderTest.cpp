#include <gtest/gtest.h>

#include <string>

#include "channels/WebhookRequestReader.h"

namespace orvex {
namespace {

using State = WebhookRequestReader::State;

const std::string kRequest =
    "POST /hook?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization:  Bearer abc \r\n"
    "Content-Length: 13\r\n\r\n{\"text\":\"hi\"}";

TEST(WebhookRequestReaderTest, ARequestSplitAnywhereReadsTheSame) {
    for (size_t split = 0; split <= kRequest.size(); ++split) {
        SCOPED_TRACE(split);
        WebhookRequestReader reader;
        reader.feed(std::string_view(kRequest).substr(0, split));
        ASSERT_EQ(reader.feed(std::string_view(kRequest).substr(split)), State::complete);
        const WebhookRequest& request = reader.request();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.target, "/hook?x=1");
        EXPECT_EQ(request.header("authorization"), "Bearer abc");
        EXPECT_EQ(request.body, R"({"text":"hi"})");
    }
}

TEST(WebhookRequestReaderTest, ByteByByteAndExtraBytesAfterTheBody) {
    WebhookRequestReader reader;
    State state = State::needMore;
    for (char byte : kRequest + "GET / HTTP/1.1\r\n\r\n") {
        state = reader.feed(std::string_view(&byte, 1));
    }
    EXPECT_EQ(state, State::complete);
    EXPECT_EQ(reader.request().body, R"({"text":"hi"})");
}

TEST(WebhookRequestReaderTest, BoundsAndFaultsAreRefused) {
    const WebhookRequestLimits limits{.maxBytes = 1024, .maxHeaderCount = 4, .maxLineBytes = 100};
    struct Case {
        const char* what;
        std::string bytes;
        State expected;
    };
    const Case cases[] = {
        {"declared body beyond the limit", "POST / HTTP/1.1\r\nContent-Length: 5000\r\n\r\n",
         State::tooLarge},
        {"huge declared length", "POST / HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n",
         State::tooLarge},
        {"bytes beyond the limit without a blank line", std::string(2000, 'a'), State::tooLarge},
        {"an endless header line", "POST / HTTP/1.1\r\nX: " + std::string(200, 'a'),
         State::tooLarge},
        {"too many headers", "POST / HTTP/1.1\r\nA: 1\r\nB: 1\r\nC: 1\r\nD: 1\r\nE: 1\r\n\r\n",
         State::tooLarge},
        {"no request line", "\r\n\r\n", State::malformed},
        {"not HTTP", "POST /\r\n\r\n", State::malformed},
        {"header without colon", "POST / HTTP/1.1\r\nbroken\r\n\r\n", State::malformed},
        {"length not a number", "POST / HTTP/1.1\r\nContent-Length: 1e3\r\n\r\n", State::malformed},
        {"two lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
         State::malformed},
        {"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", State::transferCoded},
        {"no body length reads no body", "POST / HTTP/1.1\r\n\r\n{\"a\":1}", State::complete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebhookRequestReader reader(limits);
        EXPECT_EQ(reader.feed(c.bytes), c.expected);
    }
}

TEST(WebhookRequestReaderTest, APeerThatClosesEarlyLeavesAMalformedRequest) {
    WebhookRequestReader reader;
    reader.feed(kRequest.substr(0, kRequest.size() - 3));
    EXPECT_EQ(reader.state(), State::needMore);
    EXPECT_EQ(reader.finish(), State::malformed);
}

}  // namespace
}  // namespace orvex
