#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mcp/server/MCPLineFramer.h"

namespace orvex::mcp {
namespace {

struct Feed {
    std::vector<std::string> lines;
    int overflows = 0;
};

Feed feedAll(MCPLineFramer& framer, const std::vector<std::string>& chunks) {
    Feed result;
    for (const auto& chunk : chunks) {
        framer.feed(
            chunk, [&](std::string_view line) { result.lines.emplace_back(line); },
            [&] { ++result.overflows; });
    }
    return result;
}

TEST(MCPLineFramerTest, LinesComeOutOnceAndInOrderHoweverTheReadsFall) {
    const std::vector<std::vector<std::string>> chunkings = {
        {"{\"a\":1}\n{\"b\":2}\n"},                  // two requests in one read
        {"{\"a\"", ":1}", "\n{\"b\":2", "}\n"},      // each request split across reads
        {"{\"a\":1}\n{", "\"b\":2}\n"},              // a read ending mid-request
        {"{\"a\":1}", "\n", "{\"b\":2}", "\n", ""},  // the LF alone in its read
    };
    for (const auto& chunks : chunkings) {
        MCPLineFramer framer;
        const Feed result = feedAll(framer, chunks);
        EXPECT_EQ(result.lines, (std::vector<std::string>{"{\"a\":1}", "{\"b\":2}"}));
        EXPECT_EQ(framer.pendingSize(), 0u);
    }
}

TEST(MCPLineFramerTest, BytesAfterTheLastNewlineWaitForTheRestOfTheirLine) {
    MCPLineFramer framer;
    Feed result = feedAll(framer, {"one\ntwo"});
    EXPECT_EQ(result.lines, std::vector<std::string>{"one"});
    EXPECT_EQ(framer.pendingSize(), 3u);
    result = feedAll(framer, {"!\n"});
    EXPECT_EQ(result.lines, std::vector<std::string>{"two!"});
}

TEST(MCPLineFramerTest, OverlongLineIsReportedOnceAndDroppedUpToItsNewline) {
    MCPLineFramer framer;
    const std::string chunk(65536, 'x');
    Feed result;
    // 17 MiB without a newline, in reads of 64 KiB.
    for (int i = 0; i < 17 * 16; ++i) {
        const Feed part = feedAll(framer, {chunk});
        result.overflows += part.overflows;
        EXPECT_LE(framer.pendingSize(), MCPLineFramer::kMaxLineBytes + chunk.size());
    }
    EXPECT_EQ(result.overflows, 1);
    EXPECT_TRUE(framer.isDiscarding());

    const Feed after = feedAll(framer, {"tail of the long line\n{\"ok\":1}\n"});
    EXPECT_EQ(after.lines, std::vector<std::string>{"{\"ok\":1}"});
    EXPECT_EQ(after.overflows, 0);
    EXPECT_FALSE(framer.isDiscarding());
}

TEST(MCPLineFramerTest, LineOfExactlyTheLimitIsKept) {
    MCPLineFramer framer;
    const std::string line(MCPLineFramer::kMaxLineBytes, 'y');
    const Feed result = feedAll(framer, {line, "\n"});
    EXPECT_EQ(result.overflows, 0);
    ASSERT_EQ(result.lines.size(), 1u);
    EXPECT_EQ(result.lines[0].size(), MCPLineFramer::kMaxLineBytes);
}

TEST(MCPLineFramerTest, RequestTextIsTrimmedValidUtf8OrNothing) {
    struct Case {
        std::string raw;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"{\"id\":1}", "{\"id\":1}"},
        {"{\"id\":1}\r", "{\"id\":1}"},
        {"  \t{\"id\":1} \v\f", "{\"id\":1}"},
        {"\u00a0\u2028{\"é\":\"ü\"}\u3000\u0085", "{\"é\":\"ü\"}"},
        {"", std::nullopt},
        {"    ", std::nullopt},
        {"\r", std::nullopt},
        {"{\"a\":\"\xff\"}", std::nullopt},          // not UTF-8
        {"{\"a\":\"\xc0\xaf\"}", std::nullopt},      // overlong form
        {"{\"a\":\"\xed\xa0\x80\"}", std::nullopt},  // surrogate
        {"{\"a\":\"\xe2\x82\"}", std::nullopt},      // cut sequence
    };
    for (const auto& [raw, expected] : cases) {
        const auto text = MCPLineFramer::requestText(raw);
        if (expected) {
            ASSERT_TRUE(text.has_value()) << raw;
            EXPECT_EQ(std::string(*text), *expected);
        } else {
            EXPECT_FALSE(text.has_value()) << raw;
        }
    }
}

}  // namespace
}  // namespace orvex::mcp
