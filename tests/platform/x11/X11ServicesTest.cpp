/*
 * Checks the two ways to obtain the input synthesizer and the pasteboard for a display.
 * `connectX11Services` needs a server that answers, and otherwise gives null services with a
 * reason. `awaitX11Services` gives usable objects before any server exists; their calls fail or
 * come back empty until one starts on that display, after which the same objects work.
 */
#include <gtest/gtest.h>

#include "platform/KeyEvent.h"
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
    // Kept as a copy, because the server object is gone when the second connection is tried.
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

TEST(X11ServicesTest, ServicesWaitingForAServerWorkOnceItAnswers) {
    if (!XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // A display number free a moment ago, with no server on it yet.
    const int number = XvfbServer::unusedDisplayNumber();
    const X11Services services = awaitX11Services(":" + std::to_string(number));
    ASSERT_NE(services.inputSynthesizer, nullptr);
    ASSERT_NE(services.pasteboard, nullptr);
    EXPECT_EQ(services.waitingReason, "waiting for the X server at :" + std::to_string(number));
    const KeyEvent press{.type = KeyEventType::keyDown, .keyCode = KeyCodes::f5};
    const KeyEvent release{.type = KeyEventType::keyUp, .keyCode = KeyCodes::f5};
    // While there is no server, requests that would change something throw, whereas reading the
    // pasteboard just gives no value.
    EXPECT_THROW(services.inputSynthesizer->postKeyEvent(press), InputSynthesizerError);
    EXPECT_THROW(services.pasteboard->writeString("lost"), PasteboardError);
    EXPECT_EQ(services.pasteboard->readString(), std::nullopt);

    // The services are not fetched again: the objects that failed above must find the new server
    // by themselves.
    const XvfbServer server(number);
    services.inputSynthesizer->postKeyEvent(press);
    services.inputSynthesizer->postKeyEvent(release);
    services.pasteboard->writeString("kept");
    EXPECT_EQ(services.pasteboard->readString(), "kept");
}

}  // namespace
}  // namespace orvex::x11
