#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;

class RunLoopTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::vector<std::string> events;

    Task record(std::string name) {
        return [this, name] { events.push_back(name); };
    }
};

TEST_F(RunLoopTest, QueuedTasksRunInOrderBeforeDueTimers) {
    loop.asyncAfter(0ms, record("timer"));
    loop.async(record("first"));
    loop.async([this] {
        events.push_back("second");
        loop.async(record("queued by second"));
    });
    driver.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"first", "second", "queued by second", "timer"}));
}

TEST_F(RunLoopTest, TimersFireInDeadlineOrderTiesInSchedulingOrder) {
    loop.asyncAfter(300ms, record("c@300"));
    loop.asyncAfter(100ms, record("a@100"));
    loop.asyncAfter(300ms, record("d@300"));
    loop.asyncAfter(100ms, record("b@100"));
    loop.asyncAfter(301ms, record("late"));

    driver.advance(300ms);
    EXPECT_EQ(events, (std::vector<std::string>{"a@100", "b@100", "c@300", "d@300"}));
    driver.advance(1ms);
    EXPECT_EQ(events.back(), "late");
}

TEST_F(RunLoopTest, TimersSeeTheirOwnDeadlineOnTheClock) {
    const MonotonicTime start = clock.now();
    std::vector<Duration> seen;
    loop.asyncAfter(250ms, [&] { seen.push_back(clock.now() - start); });
    loop.asyncAfter(700ms, [&] { seen.push_back(clock.now() - start); });
    driver.advance(1s);
    EXPECT_EQ(seen, (std::vector<Duration>{250ms, 700ms}));
    EXPECT_EQ(clock.now() - start, 1s);
}

TEST_F(RunLoopTest, TimerScheduledByATimerFiresWithinTheSameAdvance) {
    loop.asyncAfter(100ms, [this] {
        events.push_back("outer");
        loop.asyncAfter(100ms, record("inner"));
    });
    driver.advance(200ms);
    EXPECT_EQ(events, (std::vector<std::string>{"outer", "inner"}));
}

TEST_F(RunLoopTest, NothingFiresBeforeItsDeadline) {
    loop.asyncAfter(500ms, record("debounced"));
    driver.advance(499ms);
    EXPECT_TRUE(events.empty());
    driver.advance(1ms);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(RunLoopTest, CancelledTimersNeverFire) {
    TimerHandle oneShot = loop.asyncAfter(100ms, record("one-shot"));
    TimerHandle repeating = loop.scheduleRepeating(50ms, record("repeating"));
    EXPECT_TRUE(oneShot.isActive());
    oneShot.cancel();
    repeating.cancel();
    repeating.cancel();  // idempotent
    EXPECT_FALSE(oneShot.isActive());
    driver.advance(1s);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    EXPECT_FALSE(loop.nextDeadline().has_value());
}

TEST_F(RunLoopTest, OneShotTimerIsInactiveOnceFired) {
    TimerHandle timer = loop.asyncAfter(10ms, record("fired"));
    driver.advance(10ms);
    EXPECT_FALSE(timer.isActive());
    timer.cancel();  // cancelling a fired timer is harmless
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(RunLoopTest, RepeatingTimerKeepsItsPhaseAndStopsWhenCancelledFromItsCallback) {
    const MonotonicTime start = clock.now();
    std::vector<Duration> firings;
    TimerHandle timer;
    timer = loop.scheduleRepeating(
        3s,
        [&] {
            firings.push_back(clock.now() - start);
            if (firings.size() == 4) {
                timer.cancel();
            }
        },
        1s);
    driver.advance(60s);
    EXPECT_EQ(firings, (std::vector<Duration>{1s, 4s, 7s, 10s}));
    EXPECT_FALSE(timer.isActive());
}

TEST_F(RunLoopTest, AdvanceToNextTimerJumpsStraightToTheDeadline) {
    const MonotonicTime start = clock.now();
    loop.asyncAfter(3h, record("much later"));
    EXPECT_TRUE(driver.advanceToNextTimer());
    EXPECT_EQ(clock.now() - start, 3h);
    EXPECT_EQ(events, (std::vector<std::string>{"much later"}));
    EXPECT_FALSE(driver.advanceToNextTimer());
}

TEST_F(RunLoopTest, RepeatingTimerRefusesANonPositiveInterval) {
    EXPECT_THROW(loop.scheduleRepeating(0ms, [] {}), std::invalid_argument);
}

TEST_F(RunLoopTest, NegativeDelayRunsOnTheNextTurn) {
    loop.asyncAfter(-5s, record("now"));
    driver.runUntilIdle();
    EXPECT_EQ(events, (std::vector<std::string>{"now"}));
}

TEST_F(RunLoopTest, AFailingTaskIsReportedAndTheLoopGoesOn) {
    std::vector<std::string> lines;
    SystemLog::setSink([&](std::string_view line) { lines.emplace_back(line); });
    loop.async([] { throw std::runtime_error("boom"); });
    loop.async(record("after"));
    driver.runUntilIdle();
    SystemLog::setSink(nullptr);
    EXPECT_EQ(events, (std::vector<std::string>{"after"}));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[RunLoop] A task failed: boom");
}

TEST_F(RunLoopTest, SyncFromTheLoopThreadRunsInline) {
    EXPECT_EQ(loop.sync([] { return 42; }), 42);
}

// The real loop on the real clock: another thread hands work to the loop with sync() and gets
// its result; nothing here waits for time to pass.
TEST(RunLoopThreads, SyncFromAnotherThreadRunsOnTheLoopThread) {
    RunLoop loop;
    const auto loopThread = std::this_thread::get_id();
    std::thread::id ranOn;
    int result = 0;
    std::thread worker([&] {
        result = loop.sync([&] {
            ranOn = std::this_thread::get_id();
            return 7;
        });
        loop.stop();
    });
    loop.run();
    worker.join();
    EXPECT_EQ(result, 7);
    EXPECT_EQ(ranOn, loopThread);
}

TEST(RunLoopThreads, SyncRethrowsTheWorkException) {
    RunLoop loop;
    bool threw = false;
    std::thread worker([&] {
        try {
            loop.sync([]() -> int { throw std::logic_error("bad request"); });
        } catch (const std::logic_error& error) {
            threw = std::string(error.what()) == "bad request";
        }
        loop.stop();
    });
    loop.run();
    worker.join();
    EXPECT_TRUE(threw);
}

TEST(RunLoopThreads, ATimerScheduledFromAnotherThreadWakesTheWaitingLoop) {
    RunLoop loop;
    bool fired = false;
    std::thread worker([&] {
        loop.asyncAfter(0ms, [&] {
            fired = true;
            loop.stop();
        });
    });
    loop.run();
    worker.join();
    EXPECT_TRUE(fired);
}

// A pipe whose ends close with the test.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
        read = ends[0];
        write = ends[1];
    }
    ~Pipe() {
        closeWrite();
        if (read >= 0) {
            ::close(read);
        }
    }
    void put(char byte) const { EXPECT_EQ(::write(write, &byte, 1), 1); }
    void closeWrite() {
        if (write >= 0) {
            ::close(write);
            write = -1;
        }
    }
};

// On the manual clock descriptor events come in only where the test polls for them, so that
// driving tasks and timers stays exactly as deterministic as without watches.
TEST_F(RunLoopTest, DescriptorCallbacksRunOnlyWhereTheTestPollsForThem) {
    Pipe pipe;
    std::vector<FdEvents> seen;
    WatchHandle watch = loop.watch(pipe.read, FdEvents::readable, [&](FdEvents ready) {
        seen.push_back(ready);
        char byte = 0;
        EXPECT_EQ(::read(pipe.read, &byte, 1), 1);
    });
    pipe.put('x');
    driver.advance(1s);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(loop.pollDescriptors(), 1u);
    EXPECT_EQ(seen, std::vector<FdEvents>{FdEvents::readable});
    // Consumed: level-triggered watches report again only when there is more.
    EXPECT_EQ(loop.pollDescriptors(), 0u);

    pipe.put('y');
    watch.cancel();
    EXPECT_FALSE(watch.isActive());
    EXPECT_EQ(loop.pollDescriptors(), 0u);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(RunLoopTest, AWatchReportsWhatTheDescriptorBecameReadyFor) {
    struct Case {
        const char* name;
        FdEvents asked;
        bool onWriteEnd;
        bool closePeer;
        FdEvents expected;
    };
    const Case cases[] = {
        {"empty pipe", FdEvents::readable, false, false, FdEvents::none},
        {"writer gone", FdEvents::readable, false, true, FdEvents::closed},
        {"room to write", FdEvents::writable, true, false, FdEvents::writable},
        {"reader gone", FdEvents::writable, true, true, FdEvents::writable | FdEvents::closed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pipe = std::make_unique<Pipe>();
        if (c.closePeer && c.onWriteEnd) {
            ::close(pipe->read);
            pipe->read = -1;
        } else if (c.closePeer) {
            pipe->closeWrite();
        }
        FdEvents seen = FdEvents::none;
        const int fd = c.onWriteEnd ? pipe->write : pipe->read;
        WatchHandle watch = loop.watch(fd, c.asked, [&](FdEvents ready) { seen = ready; });
        loop.pollDescriptors();
        EXPECT_EQ(seen, c.expected);
        watch.cancel();
    }
}

TEST_F(RunLoopTest, SetEventsSwitchesWhatTheWatchWaitsFor) {
    Pipe pipe;
    std::vector<FdEvents> seen;
    WatchHandle watch =
        loop.watch(pipe.write, FdEvents::none, [&](FdEvents ready) { seen.push_back(ready); });
    EXPECT_EQ(loop.pollDescriptors(), 0u);
    watch.setEvents(FdEvents::writable);
    EXPECT_EQ(loop.pollDescriptors(), 1u);
    EXPECT_EQ(seen, std::vector<FdEvents>{FdEvents::writable});
    watch.cancel();
}

TEST_F(RunLoopTest, ACallbackCancellingAnotherWatchOfTheSameTurnStopsIt) {
    Pipe first;
    Pipe second;
    first.put('a');
    second.put('b');
    int calls = 0;
    WatchHandle one;
    WatchHandle two;
    // Whichever the kernel reports first cancels the other before it runs.
    one = loop.watch(first.read, FdEvents::readable, [&](FdEvents) {
        ++calls;
        two.cancel();
    });
    two = loop.watch(second.read, FdEvents::readable, [&](FdEvents) {
        ++calls;
        one.cancel();
    });
    EXPECT_EQ(loop.pollDescriptors(), 1u);
    EXPECT_EQ(calls, 1);
    one.cancel();
    two.cancel();
}

TEST_F(RunLoopTest, WatchingADescriptorTheKernelCannotPollIsAnError) {
    // A regular file is always ready, so epoll refuses it.
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    EXPECT_THROW(loop.watch(::fileno(file), FdEvents::readable, [](FdEvents) {}),
                 std::system_error);
    std::fclose(file);
}

// The real loop waits on its descriptors and its queue together: a byte arriving from another
// thread wakes it, and a loop kept busy by tasks that post more tasks still reads its descriptors.
TEST(RunLoopThreads, AReadyDescriptorWakesTheWaitingLoop) {
    RunLoop loop;
    Pipe pipe;
    std::thread::id ranOn;
    WatchHandle watch = loop.watch(pipe.read, FdEvents::readable, [&](FdEvents) {
        ranOn = std::this_thread::get_id();
        loop.stop();
    });
    std::thread writer([&] { pipe.put('x'); });
    loop.run();
    writer.join();
    watch.cancel();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(RunLoopThreads, ALoopBusyWithTasksStillServesItsDescriptors) {
    RunLoop loop;
    Pipe pipe;
    pipe.put('x');
    bool served = false;
    std::function<void()> again = [&] {
        if (!served) {
            loop.post(again);
        }
    };
    loop.post(again);
    WatchHandle watch = loop.watch(pipe.read, FdEvents::readable, [&](FdEvents) {
        served = true;
        loop.stop();
    });
    loop.run();
    watch.cancel();
    EXPECT_TRUE(served);
}

}  // namespace
}  // namespace orvex
