#include <gtest/gtest.h>
#include <pthread.h>

#include <vector>

#include "base/LoopDriver.h"
#include "base/SignalWatcher.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

// Signals come in through the loop like any descriptor: not while the test drives tasks and
// timers, and every pending one once the loop looks at its descriptors.
TEST(SignalWatcherTest, PendingSignalsReachTheCallbackOnTheLoop) {
    ManualClock clock;
    RunLoop loop(clock);
    LoopDriver driver(loop, clock);
    SignalWatcher watcher({SIGUSR1, SIGUSR2});
    std::vector<int> taken;
    watcher.start(loop, [&](int signal) { taken.push_back(signal); });

    // Sent to this thread, the one that reads them: any other thread of the test keeps them
    // unblocked and would die of them.
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGUSR2), 0);
    ASSERT_EQ(::pthread_kill(::pthread_self(), SIGUSR1), 0);
    driver.advance(1s);
    EXPECT_TRUE(taken.empty());
    // The kernel holds both until they are read; the bound only matters if it never does.
    loop.pollDescriptors(5s);
    // Standard signals are read in number order, whatever order they were sent in.
    EXPECT_EQ(taken, (std::vector<int>{SIGUSR1, SIGUSR2}));
}

}  // namespace
}  // namespace orvex
