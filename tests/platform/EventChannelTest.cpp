/*
 * Checks that an EventChannel calls its subscribers in the order they subscribed, and that a
 * Subscription ends its callback when it is cancelled or goes out of scope. The Subscription has
 * to be kept for as long as events are wanted.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/EventChannel.h"

namespace orvex {
namespace {

TEST(EventChannelTest, CallsSubscribersInOrderUntilTheirSubscriptionEnds) {
    EventChannel<std::string> channel;
    std::vector<std::string> heard;
    Subscription first = channel.subscribe([&](const std::string& e) { heard.push_back("1" + e); });
    {
        Subscription second =
            channel.subscribe([&](const std::string& e) { heard.push_back("2" + e); });
        channel.emit("a");
    }
    channel.emit("b");
    first.cancel();
    channel.emit("c");

    EXPECT_THAT(heard, ::testing::ElementsAre("1a", "2a", "1b"));
    EXPECT_EQ(channel.subscriberCount(), 0u);
}

TEST(EventChannelTest, SubscriberCancelledDuringEmissionIsNotCalledByIt) {
    EventChannel<> channel;
    int laterCalls = 0;
    // Declared ahead of the first callback, which captures it by reference, and filled in
    // afterwards. The first subscriber runs first and cancels this one while the same emission is
    // still under way.
    Subscription later;
    Subscription first = channel.subscribe([&] { later.cancel(); });
    later = channel.subscribe([&] { ++laterCalls; });

    channel.emit();

    EXPECT_EQ(laterCalls, 0);
}

TEST(EventChannelTest, SubscriptionOutlivingItsChannelCancelsSafely) {
    Subscription subscription;
    {
        EventChannel<int> channel;
        subscription = channel.subscribe([](int) {});
    }
    // The channel is already gone, so cancelling must not reach into it.
    subscription.cancel();
    EXPECT_FALSE(subscription.isActive());
}

}  // namespace
}  // namespace orvex
