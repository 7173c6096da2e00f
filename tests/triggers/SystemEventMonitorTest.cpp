#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/LoopDriver.h"
#include "base/ThreadQueue.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/LoopbackHttpServer.h"
#include "triggers/SystemEventMonitor.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SystemEventMonitorTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    testing::LoopbackHttpServer server;
    SerialQueue probeQueue{"test.reachability"};
    std::shared_ptr<SystemEventMonitor> monitor =
        SystemEventMonitor::create(loop, platform.powerEvents, platform.networkEvents, probeQueue);
    std::vector<SystemEvent> events;
    std::thread::id mainThread = std::this_thread::get_id();
    bool onMainThreadOnly = true;

    void SetUp() override {
        monitor->setProbeURL(server.url());
        monitor->onEvent = [this](SystemEvent event) {
            onMainThreadOnly = onMainThreadOnly && std::this_thread::get_id() == mainThread;
            events.push_back(event);
        };
    }

    // Delivers the desktop's notifications, waits for the probes they started (the serial queue
    // runs them in order, and the local server answers at once), then delivers their answers.
    void settle() {
        driver.runUntilIdle();
        probeQueue.sync([] {});
        driver.runUntilIdle();
    }
};

TEST_F(SystemEventMonitorTest, EventsKeepTheirRawValues) {
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::willSleep), 0);
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::didWake), 1);
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::willShutdown), 2);
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::willRestart), 3);
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::networkGained), 4);
    EXPECT_EQ(static_cast<int32_t>(SystemEvent::networkLost), 5);
}

TEST_F(SystemEventMonitorTest, PowerNotificationsBecomeEventsOnTheMainThread) {
    monitor->start();
    EXPECT_EQ(monitor->observerCount(), 4u);
    desktop->sleep();
    desktop->wake();
    desktop->powerOff();
    settle();

    EXPECT_THAT(events, ElementsAre(SystemEvent::willSleep, SystemEvent::didWake,
                                    SystemEvent::willShutdown));
    EXPECT_TRUE(onMainThreadOnly);
}

TEST_F(SystemEventMonitorTest, ProbeCountsOnlyStatus200AsReachable) {
    const struct {
        const char* name;
        int status;  // 0: nothing listens
        SystemEvent expected;
    } cases[] = {
        {"200", 200, SystemEvent::networkGained},
        {"301", 301, SystemEvent::networkLost},
        {"404", 404, SystemEvent::networkLost},
        {"closed port", 0, SystemEvent::networkLost},
    };
    monitor->start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        if (c.status == 0) {
            monitor->setProbeURL(testing::LoopbackHttpServer::closedPortURL());
        } else {
            monitor->setProbeURL(server.url());
            server.setStatus(c.status);
        }
        desktop->changeNetworkConfiguration();
        settle();
        EXPECT_THAT(events, ElementsAre(c.expected));
    }
    EXPECT_THAT(server.requestLines(),
                ElementsAre("HEAD / HTTP/1.1", "HEAD / HTTP/1.1", "HEAD / HTTP/1.1"));
    EXPECT_TRUE(onMainThreadOnly);
}

// Changes that come while a probe waits to start share it; a change after it started makes the
// next one, so the last change is always answered.
TEST_F(SystemEventMonitorTest, ChangesWhileAProbeWaitsShareIt) {
    monitor->start();
    auto release = std::make_shared<std::promise<void>>();
    probeQueue.post([held = release->get_future().share()] { held.wait(); });
    for (int change = 0; change < 8; ++change) {
        desktop->changeNetworkConfiguration();
    }
    driver.runUntilIdle();
    release->set_value();
    settle();
    EXPECT_THAT(events, ElementsAre(SystemEvent::networkGained));

    desktop->changeNetworkConfiguration();
    settle();
    server.setStatus(404);
    desktop->changeNetworkConfiguration();
    settle();
    EXPECT_THAT(events, ElementsAre(SystemEvent::networkGained, SystemEvent::networkGained,
                                    SystemEvent::networkLost));
    EXPECT_EQ(server.requestLines().size(), 3u);
}

// Probes that hang for their whole time-out keep no thread of the pool that runs shortcuts.
TEST_F(SystemEventMonitorTest, SlowProbesLeaveTheSharedPoolFree) {
    const auto slow =
        SystemEventMonitor::create(loop, platform.powerEvents, platform.networkEvents);
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> held = release->get_future().share();
    slow->setProbe([held](const std::string&, Duration) {
        held.wait();
        return true;
    });
    slow->start();
    for (int change = 0; change < 8; ++change) {
        desktop->changeNetworkConfiguration();
        driver.runUntilIdle();
    }
    std::promise<void> ran;
    ConcurrentPool::shared().post([&ran] { ran.set_value(); });
    // A safety limit only: the pool answers at once unless probes hold every thread.
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    release->set_value();
    SystemEventMonitor::sharedProbeQueue().sync([] {});
}

TEST_F(SystemEventMonitorTest, StopRemovesEveryObserverAndARepeatedStartDoublesThem) {
    monitor->start();
    monitor->stop();
    EXPECT_FALSE(monitor->isStarted());
    desktop->sleep();
    desktop->changeNetworkConfiguration();
    settle();
    EXPECT_THAT(events, IsEmpty());
    EXPECT_THAT(server.requestLines(), IsEmpty());

    monitor->start();
    monitor->start();
    EXPECT_EQ(monitor->observerCount(), 8u);
    desktop->wake();
    settle();
    EXPECT_THAT(events, ElementsAre(SystemEvent::didWake, SystemEvent::didWake));
}

TEST_F(SystemEventMonitorTest, ProbeUnderWayAnswersAfterStopButNotAfterTheMonitorIsGone) {
    // Holds the probe queue until the monitor has been stopped or dropped, so that the probe's
    // answer cannot reach the loop before that.
    auto holdProbes = [this] {
        auto release = std::make_shared<std::promise<void>>();
        probeQueue.post([held = release->get_future().share()] { held.wait(); });
        return release;
    };

    auto release = holdProbes();
    monitor->start();
    desktop->changeNetworkConfiguration();
    driver.runUntilIdle();
    monitor->stop();
    release->set_value();
    settle();
    EXPECT_THAT(events, ElementsAre(SystemEvent::networkGained));

    release = holdProbes();
    monitor->start();
    desktop->changeNetworkConfiguration();
    driver.runUntilIdle();
    monitor.reset();
    release->set_value();
    settle();
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(server.requestLines().size(), 2u);
}

TEST_F(SystemEventMonitorTest, DefaultProbeAddressIsPublicHttps) {
    const auto fresh =
        SystemEventMonitor::create(loop, platform.powerEvents, platform.networkEvents, probeQueue);
    EXPECT_EQ(fresh->probeURL(), SystemEventMonitor::defaultProbeURL);
    EXPECT_TRUE(fresh->probeURL().starts_with("https://"));
    EXPECT_EQ(SystemEventMonitor::probeTimeout, std::chrono::seconds(5));
}

}  // namespace
}  // namespace orvex
