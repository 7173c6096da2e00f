#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channels/ChannelReplyQueue.h"
#include "support/LogCapture.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;

// Replies whose transfers the test ends by hand: the queue sees only the starter, so no network
// and no loop are needed.
class ChannelReplyQueueTest : public ::testing::Test {
  protected:
    testing::LogCapture log;
    std::vector<std::string> started;
    std::vector<HttpTransfer::EndHandler> underWay;
    std::vector<std::string> ended;
    std::shared_ptr<ChannelReplyQueue> queue = ChannelReplyQueue::create(
        [this](HttpRequest request, Duration, HttpTransfer::EndHandler onEnd) {
            started.push_back(request.url);
            underWay.push_back(std::move(onEnd));
            return std::shared_ptr<HttpTransfer>();
        },
        std::chrono::seconds(60), 2, 3);

    bool send(const std::string& url) {
        HttpRequest request;
        request.url = url;
        return queue->send(std::move(request), [this, url](HttpResponse) { ended.push_back(url); });
    }

    // Ends the oldest transfer still under way.
    void endOne() {
        HttpTransfer::EndHandler onEnd = std::move(underWay.front());
        underWay.erase(underWay.begin());
        onEnd(HttpResponse{});
    }

    size_t dropLines() const { return log.count("[ChannelManager] Too many replies at once: "); }
};

TEST_F(ChannelReplyQueueTest, AFewTravelAtOnceTheRestWaitInOrderAndTheExcessIsDropped) {
    for (const char* url : {"a", "b", "c", "d", "e", "f", "g"}) {
        EXPECT_EQ(send(url), std::string("fg").find(url) == std::string::npos) << url;
    }
    EXPECT_THAT(started, ElementsAre("a", "b"));
    EXPECT_EQ(queue->waitingCount(), 3u);
    EXPECT_EQ(dropLines(), 1u);
    EXPECT_THAT(log.lines(), ElementsAre("[ChannelManager] Too many replies at once: 3 are "
                                         "waiting, so further replies are dropped until they "
                                         "have gone"));

    endOne();
    EXPECT_THAT(started, ElementsAre("a", "b", "c"));
    while (!underWay.empty()) {
        endOne();
    }
    EXPECT_THAT(ended, ElementsAre("a", "b", "c", "d", "e"));
    EXPECT_EQ(queue->sendingCount(), 0u);

    // Once the queue has emptied, a new flood is reported again.
    for (const char* url : {"h", "i", "j", "k", "l", "m"}) {
        send(url);
    }
    EXPECT_EQ(dropLines(), 2u);
}

TEST_F(ChannelReplyQueueTest, ClearingDropsTheWaitingOnesOnly) {
    for (const char* url : {"a", "b", "c", "d"}) {
        send(url);
    }
    queue->clear();
    while (!underWay.empty()) {
        endOne();
    }
    EXPECT_THAT(ended, ElementsAre("a", "b"));
    EXPECT_THAT(started, ElementsAre("a", "b"));
}

}  // namespace
}  // namespace orvex
