#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "channels/TelegramPoller.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

// A message whose handler stops the poller (one that stops the engine) must not take the rest of
// its answer with it: the offset stays past the last message handed out.
TEST(TelegramPollerTest, AMessageThatStopsThePollerLeavesTheRestToBeAskedForAgain) {
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::vector<std::string> asked;
    // Answers each poll at once on the loop, without a network.
    auto answer = [&](HttpRequest request, Duration, HttpTransfer::EndHandler onEnd) {
        asked.push_back(request.url);
        loop.post([onEnd = std::move(onEnd)] {
            HttpResponse response;
            response.status = 200;
            response.body = R"({"ok":true,"result":[
                {"update_id":500,"message":{"text":"run A","chat":{"id":42}}},
                {"update_id":501,"message":{"text":"stop","chat":{"id":42}}},
                {"update_id":502,"message":{"text":"run B","chat":{"id":42}}}]})";
            onEnd(std::move(response));
        });
        return std::shared_ptr<HttpTransfer>();
    };
    const auto poller = TelegramPoller::create(loop, "http://bot.test", "1:t", 0, answer);
    std::vector<std::string> handled;
    poller->onMessage = [&](const ChannelMessage& message) {
        handled.push_back(message.text);
        if (message.text == "stop") {
            poller->stop();
        }
    };
    poller->start();
    driver.advance(TelegramPoller::kPause);
    driver.runUntilIdle();

    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(handled, (std::vector<std::string>{"run A", "stop"}));
    EXPECT_EQ(poller->offset(), 502);
}

}  // namespace
}  // namespace orvex
