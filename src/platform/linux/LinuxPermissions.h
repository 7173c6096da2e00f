#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// The permissions a user grants the product on other desktops, as they stand on Linux. Linux asks
// no per-application consent for any of them: each comes down to whether a facility of the
// session is there and usable by this user, so "granted" is a fact to find out, and "requesting"
// one means telling the user what to install or switch on.
enum class Permission {
    accessibility,
    screenRecording,
    microphone,
    speechRecognition,
    automation,
    fullDiskAccess,
};

// One row of the table: what the permission means here, how it is checked and how a user gets it.
struct PermissionRow {
    Permission permission;
    std::string_view key;    // "accessibility", as tools and options name it
    std::string_view title;  // "Accessibility"
    std::string_view usedFor;
    std::string_view meaningHere;
    std::string_view howToGrant;
    // Automation and Full Disk Access are nothing a Linux user grants; they read as granted.
    bool alwaysGranted = false;
};

// Every permission, in the order above.
const std::vector<PermissionRow>& linuxPermissionTable();
const PermissionRow* findPermission(std::string_view key);
const PermissionRow& permissionRow(Permission permission);

// What the session offers, found by probePermissionFacts (or set by a test).
struct PermissionFacts {
    bool displayOpen = false;                // an X display answered
    bool inputExtensionsUsable = false;      // it has XTEST and XInputExtension
    bool displayReadable = false;            // its root window's pixels can be read
    bool accessibilityBusReachable = false;  // the AT-SPI bus answers
    bool captureDeviceOpenable = false;      // a capture device or sound server input to use
    bool recognizerModelInstalled = false;   // the offline speech model is installed
};

struct PermissionStatus {
    Permission permission;
    bool granted = false;
    // Why not, in the user's terms, when not granted; what it rests on when granted.
    std::string detail;
};

PermissionStatus evaluatePermission(Permission permission, const PermissionFacts& facts);

// Where the probes look; tests point them at their own folders and buses.
struct PermissionProbeSources {
    std::optional<std::string> display;            // $DISPLAY when absent
    std::optional<std::string> sessionBusAddress;  // the session bus when absent
    std::filesystem::path soundDevices = "/dev/snd";
    std::optional<std::string> soundServer;  // the session's sound server when absent
    std::filesystem::path recognizerModel = "/usr/share/pocketsphinx/model/en-us/en-us";
};

// Asks the session; quick, and quiet when something is missing.
PermissionFacts probePermissionFacts(const PermissionProbeSources& sources = {});

// True when this user may open one of the sound capture devices ("pcmC*D*c") in `folder`.
bool hasOpenableCaptureDevice(const std::filesystem::path& folder);
// True when there is something to listen with: such a capture device, or an input of the sound
// server (`soundServer`, the session's when absent), through which listening records.
bool hasUsableMicrophone(const std::filesystem::path& soundDevices,
                         const std::optional<std::string>& soundServer = std::nullopt);

}  // namespace orvex
