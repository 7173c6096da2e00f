#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include "base/ThreadQueue.h"

namespace orvex {
namespace {

TEST(SerialQueueTest, RunsTasksOneAtATimeInPostingOrder) {
    std::vector<int> seen;
    std::atomic<int> running{0};
    bool overlapped = false;
    {
        SerialQueue queue("com.orvex.test");
        for (int i = 0; i < 200; ++i) {
            queue.post([&, i] {
                overlapped |= running.fetch_add(1) != 0;
                seen.push_back(i);
                running.fetch_sub(1);
            });
        }
    }  // the destructor runs what is queued before joining
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(seen[i], i);
    }
    EXPECT_FALSE(overlapped);
}

TEST(SerialQueueTest, SyncReturnsTheResultAndKnowsItsOwnThread) {
    SerialQueue queue("com.orvex.test");
    EXPECT_EQ(queue.label(), "com.orvex.test");
    EXPECT_FALSE(queue.isCurrent());
    EXPECT_TRUE(queue.sync([&] { return queue.isCurrent(); }));
    // A nested sync on the same queue runs inline instead of deadlocking.
    EXPECT_EQ(queue.sync([&] { return queue.sync([] { return 5; }); }), 5);
}

TEST(SerialQueueTest, AFailingTaskDoesNotStopTheQueue) {
    SerialQueue queue("com.orvex.test");
    queue.post([] { throw std::runtime_error("task failure"); });
    EXPECT_EQ(queue.sync([] { return 1; }), 1);
}

TEST(ConcurrentPoolTest, RunsTasksAtTheSameTime) {
    ConcurrentPool pool("orvex.test.pool", 2);
    // Each task waits for the other: this finishes only if both run at once.
    std::latch bothRunning(2);
    std::latch done(2);
    for (int i = 0; i < 2; ++i) {
        pool.post([&] {
            bothRunning.arrive_and_wait();
            done.count_down();
        });
    }
    done.wait();
    EXPECT_EQ(pool.threadCount(), 2u);
}

TEST(ConcurrentPoolTest, SharedPoolHasRoomForBlockedRuns) {
    EXPECT_GE(ConcurrentPool::shared().threadCount(), 4u);
    EXPECT_EQ(&ConcurrentPool::shared(), &ConcurrentPool::shared());
}

TEST(ConcurrentPoolTest, WaitingUntilIdleCoversQueuedAndRunningTasks) {
    ConcurrentPool pool("com.orvex.test.pool", 1);
    std::latch release(1);
    std::atomic<int> finished{0};
    pool.post([&] {
        release.wait();
        ++finished;
    });
    pool.post([&] { ++finished; });
    EXPECT_FALSE(pool.waitUntilIdle(std::chrono::milliseconds(0)));
    release.count_down();
    // Returns as soon as both are done; the bound only keeps a broken pool from hanging the test.
    EXPECT_TRUE(pool.waitUntilIdle(std::chrono::seconds(30)));
    EXPECT_EQ(finished, 2);
}

}  // namespace
}  // namespace orvex
