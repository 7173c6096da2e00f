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

constexpr const char* kThreeMessages = R"({"ok":true,"result":[
    {"update_id":500,"message":{"text":"run A","chat":{"id":42}}},
    {"update_id":501,"message":{"text":"stop","chat":{"id":42}}},
    {"update_id":502,"message":{"text":"run B","chat":{"id":42}}}]})";

// A poller whose polls are answered at once on the loop with three messages, the second of which
// stops it (as a message that stops the engine does), without a network.
class TelegramPollerTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::vector<std::string> asked;
    std::vector<std::string> handled;
    std::string body = kThreeMessages;
    std::shared_ptr<TelegramPoller> poller = TelegramPoller::create(
        loop, "http://bot.test", "1:t", 0,
        [this](HttpRequest request, Duration, HttpTransfer::EndHandler onEnd) {
            asked.push_back(request.url);
            loop.post([this, onEnd = std::move(onEnd)] {
                HttpResponse response;
                response.status = 200;
                response.body = body;
                onEnd(std::move(response));
            });
            return std::shared_ptr<HttpTransfer>();
        });

    void SetUp() override {
        poller->onMessage = [this](const ChannelMessage& message) {
            handled.push_back(message.text);
            if (message.text == "stop") {
                poller->stop();
            }
        };
    }

    void pollOnce() {
        poller->start();
        driver.advance(TelegramPoller::kPause);
        driver.runUntilIdle();
    }
};

// The offset past an answer is kept before any of its messages runs, so a daemon that dies
// while they run confirms them at its next start; one stopped by a message keeps the offset
// past that message only, so the rest still come.
TEST_F(TelegramPollerTest, TheOffsetIsKeptBeforeTheMessagesItPassesRun) {
    poller->keepOffset = [this](int64_t offset) {
        handled.push_back("kept " + std::to_string(offset));
        return true;
    };
    pollOnce();
    EXPECT_EQ(handled, (std::vector<std::string>{"kept 503", "run A", "stop", "kept 502"}));
}

// A message whose handler stops the poller (one that stops the engine) must not take the rest of
// its answer with it: the offset stays past the last message handed out.
TEST_F(TelegramPollerTest, AMessageThatStopsThePollerLeavesTheRestToBeAskedForAgain) {
    pollOnce();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(handled, (std::vector<std::string>{"run A", "stop"}));
    EXPECT_EQ(poller->offset(), 502);
}

// A long answer (a relay or a hostile server may send thousands) is handed out a slice per turn
// of the loop, so that other work of the loop is not held up behind all of it.
TEST_F(TelegramPollerTest, ALongAnswerLeavesTheLoopTurnsForOtherWork) {
    std::string updates;
    for (int id = 1; id <= 45; ++id) {
        updates += std::string(updates.empty() ? "" : ",") + R"({"update_id":)" +
                   std::to_string(id) + R"(,"message":{"text":"m","chat":{"id":42}}})";
    }
    body = R"({"ok":true,"result":[)" + updates + "]}";
    poller->onMessage = [this](const ChannelMessage& message) {
        if (handled.empty()) {
            loop.post([this] { handled.push_back("other work"); });
        }
        handled.push_back(message.text);
    };
    pollOnce();
    ASSERT_EQ(handled.size(), 46u);
    EXPECT_EQ(handled[TelegramPoller::kMessagesPerTurn], "other work");
    EXPECT_EQ(poller->offset(), 46);
}

}  // namespace
}  // namespace orvex
