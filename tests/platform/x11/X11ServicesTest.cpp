#include <gtest/gtest.h>

#include "platform/linux/x11/X11Services.h"
#include "support/XvfbServer.h"

namespace orvex::x11 {
namespace {

using testing::XvfbServer;

TEST(X11ServicesTest, AReachableServerGivesEveryServiceAndAGoneOneSaysWhy) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    auto server = std::make_unique<XvfbServer>();
    const std::string display = server->display();
    const X11Services services = connectX11Services(display.c_str());
    EXPECT_NE(services.inputSynthesizer, nullptr);
    EXPECT_NE(services.pasteboard, nullptr);
    EXPECT_EQ(services.unavailableReason, std::nullopt);

    server.reset();
    const X11Services none = connectX11Services(display.c_str());
    EXPECT_EQ(none.inputSynthesizer, nullptr);
    EXPECT_EQ(none.pasteboard, nullptr);
    EXPECT_EQ(none.unavailableReason, "the X server at " + display + " does not answer");
}

}  // namespace
}  // namespace orvex::x11
