// The notification and session-control services against stand-ins for the notification server
// and logind on a private bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>

#include "platform/RecordingBusService.h"
#include "platform/linux/dbus/DBusNotifier.h"
#include "platform/linux/dbus/LogindSessionControl.h"
#include "support/PrivateBus.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using testing::PrivateBus;
using testing::RecordingBusService;

class SessionBusServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!PrivateBus::isInstalled()) {
            GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
        }
        bus = std::make_unique<PrivateBus>();
    }
    std::unique_ptr<PrivateBus> bus;
};

TEST_F(SessionBusServicesTest, ANotificationIsSentToTheNotificationServer) {
    RecordingBusService server(bus->address(), "org.freedesktop.Notifications");
    DBusNotifier notifier(bus->address());
    notifier.post({.title = "Backup", .body = "Finished"});
    EXPECT_THAT(server.calls(),
                ElementsAre("/org/freedesktop/Notifications org.freedesktop.Notifications.Notify "
                            "\"Orvex\" \"\" \"Backup\" \"Finished\""));
}

TEST_F(SessionBusServicesTest, ANotificationWithoutAServerFailsAndSaysWhy) {
    DBusNotifier notifier(bus->address());
    try {
        notifier.post({.title = "Backup"});
        FAIL() << "posted without a server";
    } catch (const NotifierError& error) {
        EXPECT_THAT(error.what(), ::testing::StartsWith("Notifications cannot be shown: "));
    }
}

TEST_F(SessionBusServicesTest, SessionRequestsGoToLogindForTheCallersOwnSession) {
    RecordingBusService logind(bus->address(), "org.freedesktop.login1");
    LogindSessionControl session(bus->address());
    session.lockScreen();
    session.suspend();
    session.logOut();
    EXPECT_THAT(
        logind.calls(),
        ElementsAre("/org/freedesktop/login1/session/auto org.freedesktop.login1.Session.Lock",
                    "/org/freedesktop/login1 org.freedesktop.login1.Manager.Suspend",
                    "/org/freedesktop/login1/session/auto "
                    "org.freedesktop.login1.Session.Terminate"));
}

TEST_F(SessionBusServicesTest, ARefusalOfLogindIsQuoted) {
    RecordingBusService logind(bus->address(), "org.freedesktop.login1");
    logind.refuse("org.freedesktop.DBus.Error.AccessDenied", "Not allowed to suspend");
    LogindSessionControl session(bus->address());
    try {
        session.suspend();
        FAIL() << "suspended though refused";
    } catch (const SessionControlError& error) {
        EXPECT_EQ(std::string(error.what()), "The session cannot suspend: Not allowed to suspend");
    }
}

}  // namespace
}  // namespace orvex
