// The permission probe against a live X server.
#include <gtest/gtest.h>

#include "platform/linux/LinuxPermissions.h"
#include "support/TemporaryHome.h"
#include "support/XvfbServer.h"

namespace orvex {
namespace {

using testing::TemporaryHome;
using testing::XvfbServer;

// Probes an X server started just for this test. The bus, sound and model settings point to places
// of the test's own choosing, which keeps the machine's own services out of the probe, and only
// the three facts about the display are checked.
TEST(LinuxPermissionsX11Test, ALiveServerIsOpenReadableAndOffersTheInputExtensions) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // Declared before the probe runs and kept to the end of the test, so the display it names is
    // live throughout.
    const XvfbServer server;
    const TemporaryHome home;
    const PermissionFacts facts = probePermissionFacts({.display = server.display(),
                                                        .sessionBusAddress = "unix:path=/nowhere",
                                                        .soundDevices = home / "snd",
                                                        .soundServer = "unix:/nowhere",
                                                        .recognizerModel = home / "model"});
    EXPECT_TRUE(facts.displayOpen);
    EXPECT_TRUE(facts.displayReadable);
    EXPECT_TRUE(facts.inputExtensionsUsable);
}

}  // namespace
}  // namespace orvex
