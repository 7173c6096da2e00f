/*
 * Checks a loop that runs tasks on a thread of its own, which starts with the first task. post()
 * queues work and returns, while sync() waits for the result and passes exceptions on to the
 * caller.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/linux/glib/GlibLoopThread.h"

namespace orvex {
namespace {

TEST(GlibLoopThreadTest, StartsOnTheFirstTaskAndRunsTasksInOrderOnItsOwnThread) {
    GlibLoopThread loop;
    EXPECT_FALSE(loop.isRunning());
    EXPECT_FALSE(loop.isCurrent());

    std::vector<int> order;
    for (int index = 0; index < 3; ++index) {
        loop.post([&order, index] { order.push_back(index); });
    }
    EXPECT_TRUE(loop.isRunning());
    const auto [thread, current] =
        loop.sync([&] { return std::make_pair(std::this_thread::get_id(), loop.isCurrent()); });
    EXPECT_NE(thread, std::this_thread::get_id());
    EXPECT_TRUE(current);
    // The sync() call above queued behind the three posted tasks, so they have finished and order
    // can be read here without a lock.
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));

    // A task posted from the loop's own thread runs after the one that posted it.
    const std::vector<int> seen = loop.sync([&] {
        std::vector<int> steps{1};
        loop.post([&order] { order.push_back(3); });
        // The size is still 3 because the task just posted waits its turn instead of running
        // inside post().
        steps.push_back(static_cast<int>(order.size()));
        return steps;
    });
    EXPECT_EQ(seen, (std::vector<int>{1, 3}));
    EXPECT_EQ(loop.sync([&] { return order.size(); }), 4u);
}

TEST(GlibLoopThreadTest, ExceptionsOfASyncCallReachTheCaller) {
    GlibLoopThread loop;
    EXPECT_THROW(loop.sync([]() -> int { throw std::runtime_error("refused"); }),
                 std::runtime_error);
    // The loop goes on working after a task has thrown.
    EXPECT_EQ(loop.sync([] { return 7; }), 7);
}

}  // namespace
}  // namespace orvex
