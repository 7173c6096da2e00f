#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "base/RunLoop.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakePlatformConnection.h"
#include "platform/fake/MemorySecretStore.h"

namespace orvex::fake {
namespace {

const ServiceStatus* findService(const ConnectedPlatform& connected, const std::string& name) {
    const auto found =
        std::find_if(connected.services.begin(), connected.services.end(),
                     [&](const ServiceStatus& status) { return status.service == name; });
    return found == connected.services.end() ? nullptr : &*found;
}

// The simulated desktop keeps secrets, the synced folder and the clock in whatever its composer
// hands in, and reports them as they are, so a test or a host can run it on stand-ins.
TEST(FakePlatformConnectionTest, RunsOnTheSecretsSyncedFolderAndClockItIsHanded) {
    ManualClock clock;
    RunLoop loop{clock};
    const auto secrets = std::make_shared<MemorySecretStore>();
    const auto clockEvents = std::make_shared<ClockEvents>();
    const std::shared_ptr<CloudContainer> cloud = makeFakePlatform(loop).cloudContainer;

    const ConnectedPlatform connected =
        connectFakePlatform(loop, PlatformSettings{Paths(PathRoots{"/nonexistent", "", "", {}})},
                            {secrets, cloud, clockEvents, "manual", "stopped for the test"});

    EXPECT_EQ(connected.platform.name(), "fake");
    EXPECT_TRUE(connected.platform.isComplete());
    EXPECT_EQ(connected.platform.secretStore, secrets);
    EXPECT_EQ(connected.platform.cloudContainer, cloud);
    EXPECT_EQ(connected.platform.clockEvents, clockEvents);
    ASSERT_NE(findService(connected, "secrets"), nullptr);
    EXPECT_EQ(findService(connected, "secrets")->mechanism, "memory");
    ASSERT_NE(findService(connected, "clock"), nullptr);
    EXPECT_EQ(findService(connected, "clock")->mechanism, "manual");
    EXPECT_EQ(findService(connected, "clock")->unavailableReason, "stopped for the test");
}

}  // namespace
}  // namespace orvex::fake
