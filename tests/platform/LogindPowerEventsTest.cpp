/*
 * Checks that LogindPowerEvents reports sleep, wake and power-off, and that it holds a delay lock
 * exactly as long as it should. A FakeLogind on a private bus sends the signals and counts the
 * locks, while a manual clock decides how much time the service sees pass. Each test creates the
 * service, subscribes, emits a signal and runs the loop until the effect shows. A true signal
 * announces the sleep or shut-down and a false one ends it or calls it off.
 */
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "platform/FakeLogind.h"
#include "platform/linux/dbus/LogindPowerEvents.h"
#include "support/LoopWait.h"
#include "support/PrivateBus.h"

namespace orvex {
namespace {

using namespace std::chrono_literals;
using testing::FakeLogind;
using testing::PrivateBus;
using testing::runLoopUntil;

// The events of one service as the main loop received them, in order.
struct Heard {
    // Declared before the subscriptions and so destroyed after them, which means that no callback
    // can write to a list that is already gone.
    std::vector<std::string> events;
    std::vector<Subscription> subscriptions;

    // The callbacks keep a pointer to this object, so it must stay where it was built and not be
    // copied or moved.
    explicit Heard(PowerEvents& power) {
        subscriptions.push_back(power.onWillSleep.subscribe([this] { events.push_back("sleep"); }));
        subscriptions.push_back(power.onDidWake.subscribe([this] { events.push_back("wake"); }));
        subscriptions.push_back(
            power.onWillPowerOff.subscribe([this] { events.push_back("power-off"); }));
    }
};

class LogindPowerEventsTest : public ::testing::Test {
  protected:
    // Skipping here also skips the body of the test, so the tests may use bus and logind without
    // checking them.
    void SetUp() override {
        if (!PrivateBus::isInstalled()) {
            GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        }
        bus = std::make_unique<PrivateBus>();
        logind = std::make_unique<FakeLogind>(bus->address(), 3s);
    }

    // The bus is declared first so that the fake service connected to it is destroyed before it.
    std::unique_ptr<PrivateBus> bus;
    std::unique_ptr<FakeLogind> logind;
    ManualClock clock;
    RunLoop loop{clock};
};

TEST_F(LogindPowerEventsTest, TakesADelayLockAndLetsItGoOnceSleepIsDelivered) {
    auto power = LogindPowerEvents::create(loop, bus->address());
    Heard heard(*power);
    ASSERT_FALSE(power->unavailableReason()) << *power->unavailableReason();
    EXPECT_EQ(power->delayLimit(), 3s);
    // locksTaken counts every lock ever asked for and locksHeld those not yet released. Together
    // they tell a lock that was kept from one that was dropped and taken again.
    ASSERT_EQ(logind->locksTaken(), 1u);
    EXPECT_EQ(logind->lock(0).what, "sleep:shutdown");
    EXPECT_EQ(logind->lock(0).mode, "delay");
    EXPECT_EQ(logind->locksHeld(), 1u);

    logind->emit("PrepareForSleep", true);
    ASSERT_TRUE(runLoopUntil(loop, [&] { return !heard.events.empty(); }));
    EXPECT_EQ(heard.events, std::vector<std::string>{"sleep"});
    // Nothing ran, so nothing holds the machine up.
    EXPECT_TRUE(runLoopUntil(loop, [&] { return logind->locksHeld() == 0; }));

    logind->emit("PrepareForSleep", false);
    ASSERT_TRUE(runLoopUntil(loop, [&] { return heard.events.size() == 2; }));
    EXPECT_EQ(heard.events, (std::vector<std::string>{"sleep", "wake"}));
    // Two taken and one held means that the first lock was released for the sleep and a new one
    // was taken on waking, ready for the next sleep.
    EXPECT_EQ(logind->locksTaken(), 2u);
    EXPECT_EQ(logind->locksHeld(), 1u);
    EXPECT_TRUE(power->holdsDelayLock());
}

TEST_F(LogindPowerEventsTest, ShutDownIsDeliveredAndACalledOffShutDownTakesTheLockAgain) {
    auto power = LogindPowerEvents::create(loop, bus->address());
    Heard heard(*power);
    logind->emit("PrepareForShutdown", true);
    ASSERT_TRUE(runLoopUntil(loop, [&] { return logind->locksHeld() == 0; }));
    // The test waited for the release and not for the event, so finding the event here shows that
    // it was delivered by the time the lock was gone.
    EXPECT_EQ(heard.events, std::vector<std::string>{"power-off"});

    logind->emit("PrepareForShutdown", false);
    ASSERT_TRUE(runLoopUntil(loop, [&] { return logind->locksHeld() == 1; }));
    EXPECT_EQ(logind->locksTaken(), 2u);
    // Calling off a shut-down is no wake.
    EXPECT_EQ(heard.events, std::vector<std::string>{"power-off"});
}

TEST_F(LogindPowerEventsTest, TheLockLastsWhileRunsGoOnButNoLongerThanLogindsDelay) {
    struct Case {
        const char* name;
        std::optional<Duration> runsEndAfter;  // never, when absent
        // The earlier of the end of the runs and the delay of three seconds that the fake logind
        // allows.
        Duration releasedAfter;
    };
    const std::vector<Case> cases{
        {"runs that end after a second", 1s, 1s},
        {"runs that never end", std::nullopt, 3s},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // The old fake leaves the bus before its successor joins it, and each case starts with a
        // lock count of zero.
        logind.reset();
        logind = std::make_unique<FakeLogind>(bus->address(), 3s);
        auto power = LogindPowerEvents::create(loop, bus->address());
        bool running = true;
        // Set before the signal is sent, because once sleep is delivered with nothing pending the
        // lock is released at once.
        power->setRunsPending([&running] { return running; });
        Heard heard(*power);
        logind->emit("PrepareForSleep", true);
        ASSERT_TRUE(runLoopUntil(loop, [&] { return !heard.events.empty(); }));

        LoopDriver driver(loop, clock);
        // Only the driver moves this clock, so the real time spent waiting for the signal does not
        // count towards the delay.
        const MonotonicTime slept = clock.now();
        if (test.runsEndAfter) {
            driver.advance(*test.runsEndAfter);
            running = false;
        }
        // Advances in steps of the service's own check interval. The bound of ten seconds on the
        // manual clock makes a lock that is never released fail the test instead of hanging it.
        while (power->holdsDelayLock() && clock.now() - slept < 10s) {
            driver.advance(LogindPowerEvents::pendingCheckInterval);
        }
        EXPECT_FALSE(power->holdsDelayLock());
        EXPECT_GE(clock.now() - slept, test.releasedAfter);
        // The end of the runs is noticed only at a check, so the release may come up to one
        // interval late. Runs that end after 1s must free the lock between 1s and 1s plus that
        // interval, and endless ones between 3s and 3s plus it.
        EXPECT_LE(clock.now() - slept,
                  test.releasedAfter + LogindPowerEvents::pendingCheckInterval);
        EXPECT_TRUE(runLoopUntil(loop, [&] { return logind->locksHeld() == 0; }));
    }
}

TEST_F(LogindPowerEventsTest, WithoutLogindTheServiceSaysWhyAndDeliversNothing) {
    // Removes the fake but leaves its bus running. The first case can therefore connect and finds
    // no logind, while the second has no bus to connect to, and the two reasons must differ.
    logind.reset();
    const std::vector<std::pair<std::string, std::string>> cases{
        {bus->address(), "logind does not answer on the system bus"},
        {"unix:path=/nonexistent/bus", "the system bus is not reachable"},
    };
    for (const auto& [address, reason] : cases) {
        SCOPED_TRACE(address);
        auto power = LogindPowerEvents::create(loop, address);
        // Creation must succeed even so and leave the reason on the object; the test stops here if
        // there is none, since the next check reads it.
        ASSERT_TRUE(power->unavailableReason());
        EXPECT_NE(power->unavailableReason()->find(reason), std::string::npos)
            << *power->unavailableReason();
        EXPECT_FALSE(power->holdsDelayLock());
    }
}

}  // namespace
}  // namespace orvex
