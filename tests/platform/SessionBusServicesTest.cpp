// The notification, session-control, file manager and NetworkManager clients against stand-ins
// for their services on a private bus.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/RecordingBusService.h"
#include "platform/linux/dbus/DBusNotifier.h"
#include "platform/linux/dbus/FreedesktopFileManager.h"
#include "platform/linux/dbus/LogindSessionControl.h"
#include "platform/linux/dbus/NetworkManagerControl.h"
#include "support/PrivateBus.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::PrivateBus;
using testing::RecordingBusService;

class SessionBusServicesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, which is why the tests use bus
        // without checking it.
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
    // The record holds four strings in the order Notify takes them: application name, empty icon,
    // title and body. The numeric arguments, such as the timeout, do not show in it.
    EXPECT_THAT(server.calls(),
                ElementsAre("/org/freedesktop/Notifications org.freedesktop.Notifications.Notify "
                            "\"Orvex\" \"\" \"Backup\" \"Finished\""));
}

TEST_F(SessionBusServicesTest, ANotificationWithoutAServerFailsAndSaysWhy) {
    DBusNotifier notifier(bus->address());
    // Only NotifierError is caught, so an exception of another type fails the test as well. The
    // text after the prefix is left open and not compared.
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
    // ElementsAre checks the order and that there were no further calls. Locking and logging out
    // go to the session object "auto", which logind resolves to the caller's session, while
    // suspending concerns the whole machine and goes to the manager.
    EXPECT_THAT(
        logind.calls(),
        ElementsAre("/org/freedesktop/login1/session/auto org.freedesktop.login1.Session.Lock",
                    "/org/freedesktop/login1 org.freedesktop.login1.Manager.Suspend",
                    "/org/freedesktop/login1/session/auto "
                    "org.freedesktop.login1.Session.Terminate"));
}

TEST_F(SessionBusServicesTest, ARefusalOfLogindIsQuoted) {
    RecordingBusService logind(bus->address(), "org.freedesktop.login1");
    // The refusal is set before the request. Its message ends up in the exception's text after the
    // client's own prefix, while the D-Bus error name does not appear there.
    logind.refuse("org.freedesktop.DBus.Error.AccessDenied", "Not allowed to suspend");
    LogindSessionControl session(bus->address());
    try {
        session.suspend();
        FAIL() << "suspended though refused";
    } catch (const SessionControlError& error) {
        EXPECT_EQ(std::string(error.what()), "The session cannot suspend: Not allowed to suspend");
    }
}

TEST_F(SessionBusServicesTest, FoldersAndRevealedItemsGoToTheFileManagerService) {
    RecordingBusService fileManager(bus->address(), "org.freedesktop.FileManager1", true);
    FreedesktopFileManager client(bus->address());
    // The flag picks the method: false opens the folders themselves (ShowFolders), true selects
    // the items in their folder (ShowItems). The URI arrives with its %20 untouched, and the last,
    // empty string is the startup id.
    EXPECT_TRUE(client.show({"file:///home/ada/My%20Files"}, false));
    EXPECT_TRUE(client.show({"file:///home/ada/report.pdf"}, true));
    EXPECT_THAT(
        fileManager.calls(),
        ElementsAre("/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowFolders "
                    "[\"file:///home/ada/My%20Files\"] \"\"",
                    "/org/freedesktop/FileManager1 org.freedesktop.FileManager1.ShowItems "
                    "[\"file:///home/ada/report.pdf\"] \"\""));
}

TEST_F(SessionBusServicesTest, ASessionWithoutAFileManagerServiceDeclines) {
    EXPECT_FALSE(FreedesktopFileManager(bus->address()).show({"file:///tmp"}, false));
    RecordingBusService refusing(bus->address(), "org.freedesktop.FileManager1");
    refusing.refuse("org.freedesktop.DBus.Error.Failed", "no window");
    EXPECT_FALSE(FreedesktopFileManager(bus->address()).show({"file:///tmp"}, true));
    EXPECT_FALSE(FreedesktopFileManager("unix:path=/nonexistent/bus").show({"file:///"}, false));
}

TEST_F(SessionBusServicesTest, WifiSwitchesAndJoinsGoToNetworkManager) {
    RecordingBusService manager(bus->address(), "org.freedesktop.NetworkManager", true);
    NetworkManagerControl network(bus->address());
    network.setWifiEnabled(false);
    // The two joins differ in what is optional. A password adds the whole security section with
    // "wpa-psk", and hidden adds one key to the wireless section; for "Library" both are left out
    // instead of being sent empty or false. The two "/" at the end leave the choice of device and
    // access point to NetworkManager.
    network.joinWifi({.ssid = "Café 5G", .password = "correct horse", .hidden = true});
    network.joinWifi({.ssid = "Library"});
    const std::string manager1 = "/org/freedesktop/NetworkManager ";
    EXPECT_THAT(
        manager.calls(),
        ElementsAre(
            manager1 + "org.freedesktop.DBus.Properties.Set \"org.freedesktop.NetworkManager\" "
                       "\"WirelessEnabled\" false",
            manager1 + "org.freedesktop.NetworkManager.AddAndActivateConnection "
                       "[\"connection\"=[\"type\"=\"802-11-wireless\" \"id\"=\"Café 5G\"] "
                       "\"802-11-wireless\"=[\"ssid\"=\"Café 5G\" \"mode\"=\"infrastructure\" "
                       "\"hidden\"=true] "
                       "\"802-11-wireless-security\"=[\"key-mgmt\"=\"wpa-psk\" "
                       "\"psk\"=\"correct horse\"]] \"/\" \"/\"",
            manager1 + "org.freedesktop.NetworkManager.AddAndActivateConnection "
                       "[\"connection\"=[\"type\"=\"802-11-wireless\" \"id\"=\"Library\"] "
                       "\"802-11-wireless\"=[\"ssid\"=\"Library\" \"mode\"=\"infrastructure\"]] "
                       "\"/\" \"/\""));
}

TEST_F(SessionBusServicesTest, NetworkManagerMissingOrRefusingIsQuotedWithoutThePassword) {
    NetworkManagerControl network(bus->address());
    // Turns a request into the text of its failure. A request that goes through gives "no
    // failure", which matches no expected text, so an unexpected success fails the comparison too.
    auto failure = [&](const std::function<void()>& request) {
        try {
            request();
        } catch (const NetworkControlError& error) {
            return std::string(error.what());
        }
        return std::string("no failure");
    };
    EXPECT_EQ(failure([&] { network.setWifiEnabled(true); }),
              "Wi-Fi cannot be turned on: NetworkManager is not running on this machine");
    RecordingBusService manager(bus->address(), "org.freedesktop.NetworkManager", true);
    manager.refuse("org.freedesktop.NetworkManager.PermissionDenied",
                   "Not authorized to control networking.");
    const std::string refused =
        failure([&] { network.joinWifi({.ssid = "Library", .password = "hunter22"}); });
    EXPECT_EQ(refused, "The Wi-Fi network cannot be joined: Not authorized to control networking.");
    // The comparison above does not end the test when it fails, so this check still runs if the
    // wording changes.
    EXPECT_THAT(refused, Not(HasSubstr("hunter22")));
}

}  // namespace
}  // namespace orvex
