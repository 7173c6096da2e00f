// Screen capture through the Screenshot portal, against a fake portal on a private session bus
// that answers as the desktop's would: with a PNG file of the screen, a denial or a cancelled
// dialog.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/ImageEncoding.h"
#include "platform/gnome/FakePortalConnection.h"
#include "platform/linux/gnome/PortalScreenshot.h"
#include "support/PrivateBus.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// org.freedesktop.portal.Desktop's Screenshot, answering each request on its request object with
// `code` (0 granted, 1 cancelled, 2 denied) and, when granted, a file of `screen` in `folder`.
class FakeScreenshotPortal {
  public:
    FakeScreenshotPortal(const std::string& address, std::filesystem::path folder)
        : folder_(std::move(folder)),
          connection_(address, "org.freedesktop.portal.Screenshot", kVtable, this) {}

    std::atomic<uint32_t> code{0};
    // Two by two pixels of four bytes each, row by row, with no colour value repeated, so a
    // swapped row, column or channel fails the comparison. The pixel at (1, 1) is 10, 11, 12, 255.
    CapturedImage screen{2, 2, {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255}};
    // Starts true, so the test sees false only when a request really carried "interactive" as
    // false.
    std::atomic<bool> interactiveAsked{true};
    // Written before the Response signal goes out, so a test may read it once the capture has
    // returned.
    std::string lastFile;

  private:
    static int screenshot(sd_bus_message* call, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeScreenshotPortal*>(data);
        const char* parent = nullptr;
        // Arguments are read strictly in signature order: the parent window has to be consumed
        // before the options can be entered, though its value is not used.
        sd_bus_message_read(call, "s", &parent);
        std::string token;
        sd_bus_message_enter_container(call, 'a', "{sv}");
        while (sd_bus_message_enter_container(call, 'e', "sv") > 0) {
            const char* key = nullptr;
            sd_bus_message_read(call, "s", &key);
            if (std::string_view(key) == "handle_token") {
                const char* value = nullptr;
                sd_bus_message_read(call, "v", "s", &value);
                token = value;
            } else if (std::string_view(key) == "interactive") {
                // sd-bus stores a D-Bus boolean in an int, so a bool here would be overrun.
                int value = 1;
                sd_bus_message_read(call, "v", "b", &value);
                self->interactiveAsked = value != 0;
            } else {
                // A container can only be left once its contents are consumed, so the value of an
                // unknown option must be skipped before the exit below.
                sd_bus_message_skip(call, "v");
            }
            sd_bus_message_exit_container(call);
        }
        // The request path is built from the caller's unique name without its colon and with dots
        // as underscores: ":1.42" with token "t" gives ".../request/1_42/t". The caller can work
        // out the same path from its own name and token.
        std::string sender = sd_bus_message_get_sender(call) + 1;
        std::replace(sender.begin(), sender.end(), '.', '_');
        const std::string request =
            "/org/freedesktop/portal/desktop/request/" + sender + "/" + token;
        // The reply with the request path is queued ahead of the signal, so the caller receives
        // them in that order.
        sd_bus_reply_method_return(call, "o", request.c_str());
        if (self->code != 0) {
            return sd_bus_emit_signal(self->connection_.bus(), request.c_str(),
                                      "org.freedesktop.portal.Request", "Response", "ua{sv}",
                                      self->code.load(), 0);
        }
        // The space in the name has to travel as %20 in the URI, so the client finds the file only
        // if it decodes the URI.
        self->lastFile = (self->folder_ / ("Screenshot " + token + ".png")).string();
        const std::vector<uint8_t> png = encodePNG(self->screen);
        // The temporary stream is closed at the end of this statement, so the whole file is
        // written before the signal announces it.
        std::ofstream(self->lastFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()),
                   static_cast<std::streamsize>(png.size()));
        std::string uri = "file://" + self->lastFile;
        uri.replace(uri.find(' '), 1, "%20");
        return sd_bus_emit_signal(self->connection_.bus(), request.c_str(),
                                  "org.freedesktop.portal.Request", "Response", "ua{sv}", 0u, 1,
                                  "uri", "s", uri.c_str());
    }

    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Screenshot", "sa{sv}", "o", &FakeScreenshotPortal::screenshot,
                      SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END};

    std::filesystem::path folder_;
    // Declared last: it is built after the fields the handler uses and destroyed before them.
    testing::FakePortalConnection connection_;
};

class PortalScreenshotTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
        portal = std::make_unique<FakeScreenshotPortal>(bus.address(), home.root());
        std::string why;
        capture = gnome::PortalScreenshot::connect(why, std::chrono::seconds(10));
        ASSERT_TRUE(capture) << why;
    }

    testing::PrivateBus bus;
    testing::TemporaryHome home;
    // Members go in reverse order, so the capture is released before the portal, and both before
    // the folder and the bus.
    std::unique_ptr<FakeScreenshotPortal> portal;
    std::shared_ptr<gnome::PortalScreenshot> capture;
};

TEST_F(PortalScreenshotTest, AGrantedScreenshotIsReadCutAndItsFileRemoved) {
    EXPECT_EQ(capture->captureMainScreen(), portal->screen);
    EXPECT_FALSE(portal->interactiveAsked);
    EXPECT_FALSE(std::filesystem::exists(portal->lastFile));
    // The rectangle reaches past the 2 by 2 screen, from (1, 1) to (6, 6). Only the part on the
    // screen comes back, which is the single last pixel.
    const CapturedImage corner = capture->captureRegion(makeRect(1, 1, 5, 5));
    EXPECT_EQ(corner, (CapturedImage{1, 1, {10, 11, 12, 255}}));
}

TEST_F(PortalScreenshotTest, ADeniedOrCancelledScreenshotIsAPermissionErrorThatSaysWhich) {
    for (const auto& [code, says] : {std::pair<uint32_t, const char*>{1, "cancelled"},
                                     std::pair<uint32_t, const char*>{2, "denied"}}) {
        SCOPED_TRACE(code);
        portal->code = code;
        try {
            capture->captureMainScreen();
            // Reached only when the capture did not throw; without it a wrongly granted capture
            // would pass unnoticed.
            ADD_FAILURE() << "captured";
        } catch (const ScreenCaptureError& error) {
            EXPECT_EQ(error.kind(), ScreenCaptureError::Kind::permissionDenied);
            EXPECT_THAT(error.what(), HasSubstr(says));
        }
    }
}

TEST(PortalScreenshotAbsentTest, WithoutAPortalOnTheBusConnectSaysSo) {
    // Nothing claims the portal's name on this bus, so connect() has to fail and give its reason.
    testing::PrivateBus bus;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    std::string why;
    EXPECT_FALSE(gnome::PortalScreenshot::connect(why));
    EXPECT_THAT(why, HasSubstr("no desktop portal"));
}

}  // namespace
}  // namespace orvex
