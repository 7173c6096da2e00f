/*
 * Checks the table of permissions, the rule that turns facts about the session into a granted or
 * refused permission, and the probes that gather those facts. The rule is fed hand-made facts, so
 * each refusal can be tried without a matching machine. The probes are pointed at a private bus
 * and a temporary folder, so that they meet a session with nothing in it.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "platform/linux/LinuxPermissions.h"
#include "support/PrivateBus.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using testing::PrivateBus;
using testing::TemporaryHome;

TEST(LinuxPermissionsTest, TheTableNamesEachPermissionOnceByTheToolsKeys) {
    std::vector<std::string_view> keys;
    for (const PermissionRow& row : linuxPermissionTable()) {
        keys.push_back(row.key);
        // Addresses are compared, not contents: both lookups must return the row inside the table
        // itself. A key used twice would fail here for one of its two rows.
        EXPECT_EQ(findPermission(row.key), &row);
        EXPECT_EQ(&permissionRow(row.permission), &row);
        EXPECT_FALSE(row.meaningHere.empty());
        EXPECT_FALSE(row.howToGrant.empty());
    }
    // The order is compared as well as the names, so moving a row in the table breaks this test.
    EXPECT_EQ(keys, (std::vector<std::string_view>{"accessibility", "screen_recording",
                                                   "microphone", "speech_recognition", "automation",
                                                   "full_disk_access"}));
    EXPECT_EQ(findPermission("camera"), nullptr);
}

TEST(LinuxPermissionsTest, EachPermissionIsGrantedByWhatTheSessionOffers) {
    const PermissionFacts everything{true, true, true, true, true, true};
    struct Case {
        const char* name;
        Permission permission;
        PermissionFacts facts;
        bool granted;
        std::string detail;
    };
    // Takes a pointer to one member, copies the full set of facts and clears just that one.
    // Passing displayOpen leaves the other five true, so a refusal can be blamed on that fact
    // alone.
    auto without = [&](bool PermissionFacts::*fact) {
        PermissionFacts facts = everything;
        facts.*fact = false;
        return facts;
    };
    // Each refused row lacks exactly one fact and expects the text that names it. The last two
    // rows go the other way: they start from default facts and are granted all the same, because
    // nothing on Linux has to consent.
    const std::vector<Case> cases{
        {"accessibility", Permission::accessibility, everything, true,
         "X input extensions and the accessibility bus are usable"},
        {"accessibility without a display", Permission::accessibility,
         without(&PermissionFacts::displayOpen), false, "no X display could be opened"},
        {"accessibility without XTEST", Permission::accessibility,
         without(&PermissionFacts::inputExtensionsUsable), false,
         "the X server lacks XTEST or XInputExtension"},
        {"accessibility without AT-SPI", Permission::accessibility,
         without(&PermissionFacts::accessibilityBusReachable), false,
         "the accessibility bus (AT-SPI) does not answer"},
        {"screen recording", Permission::screenRecording, everything, true,
         "the X display can be read"},
        {"screen recording, unreadable", Permission::screenRecording,
         without(&PermissionFacts::displayReadable), false,
         "the X display's pixels cannot be read"},
        {"microphone without a device", Permission::microphone,
         without(&PermissionFacts::captureDeviceOpenable), false,
         "no sound capture device that this user may open"},
        {"speech recognition without the model", Permission::speechRecognition,
         without(&PermissionFacts::recognizerModelInstalled), false,
         "the offline speech model (pocketsphinx-en-us) is not installed"},
        {"automation on a bare machine", Permission::automation, PermissionFacts{}, true,
         "Linux asks no consent for this"},
        {"full disk access on a bare machine", Permission::fullDiskAccess, PermissionFacts{}, true,
         "Linux asks no consent for this"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const PermissionStatus status = evaluatePermission(test.permission, test.facts);
        EXPECT_EQ(status.granted, test.granted);
        EXPECT_EQ(status.detail, test.detail);
    }
}

TEST(LinuxPermissionsTest, ProbesFindNothingInAnEmptySession) {
    if (!PrivateBus::isInstalled()) {
        GTEST_SKIP() << "dbus-daemon (package dbus) is not installed";
    }
    TemporaryHome home;
    PrivateBus bus;
    // Each source is given a place where nothing answers: a display number with no server, a bus
    // without an accessibility service, and paths that were not created in the temporary folder.
    // The bus itself is running, so accessibility fails for want of the service and not of a
    // connection.
    const PermissionFacts facts =
        probePermissionFacts({.display = ":9999",
                              .sessionBusAddress = bus.address(),
                              .soundDevices = home / "snd",
                              .soundServer = "unix:" + (home / "no-server").string(),
                              .recognizerModel = home / "model"});
    EXPECT_FALSE(facts.displayOpen);
    EXPECT_FALSE(facts.displayReadable);
    EXPECT_FALSE(facts.accessibilityBusReachable);
    EXPECT_FALSE(facts.captureDeviceOpenable);
    EXPECT_FALSE(facts.recognizerModelInstalled);
}

TEST(LinuxPermissionsTest, OnlyACaptureDeviceCountsAsAMicrophone) {
    TemporaryHome home;
    std::filesystem::create_directories(home / "snd");
    // These are names that ALSA gives to a playback stream, a mixer control and the timer.
    // Ordinary empty files can stand in for devices because being able to open one is enough for
    // the check.
    for (const char* name : {"pcmC0D0p", "controlC0", "timer"}) {
        std::ofstream(home / "snd" / name) << "";
    }
    EXPECT_FALSE(hasOpenableCaptureDevice(home / "snd"));
    // Only the final letter differs from the playback device above: c marks capture, p playback.
    // The next call has to look in the folder again to find it.
    std::ofstream(home / "snd" / "pcmC0D0c") << "";
    EXPECT_TRUE(hasOpenableCaptureDevice(home / "snd"));
}

}  // namespace
}  // namespace orvex
