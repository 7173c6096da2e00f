#include "platform/linux/LinuxPermissions.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "platform/linux/atspi/AtspiAccessibility.h"
#include "platform/linux/sound/PulseInputDevices.h"
#include "platform/linux/x11/X11Connection.h"

namespace orvex {

const std::vector<PermissionRow>& linuxPermissionTable() {
    static const std::vector<PermissionRow> table{
        {Permission::accessibility, "accessibility", "Accessibility",
         "Keyboard/mouse control, UI element reading, app control, menu clicking",
         "The X server offers the input extensions (XTEST to type and click, XInputExtension to "
         "watch keys) and the accessibility bus (AT-SPI) answers on the session bus.",
         "Run Orvex in an X11 session, and install and enable the accessibility bus "
         "(at-spi2-core; GNOME: Settings → Accessibility)."},
        {Permission::screenRecording, "screen_recording", "Screen Recording",
         "Screenshots, screen capture", "The X display's root window can be read.",
         "Run Orvex in an X11 session whose DISPLAY it can open."},
        {Permission::microphone, "microphone", "Microphone", "Speech-to-text (listen tool)",
         "A sound capture device (/dev/snd/pcmC*D*c) exists and this user may open it.",
         "Connect a microphone and make sure your user may use sound devices (the audio group, "
         "or a desktop session that grants them)."},
        {Permission::speechRecognition, "speech_recognition", "Speech Recognition",
         "Speech-to-text (listen tool)",
         "The offline recogniser's US-English model is installed; nothing leaves the machine.",
         "Install the packages pocketsphinx-en-us and libpocketsphinx3."},
        {Permission::automation, "automation", "Automation",
         "Controlling other applications by scripts",
         "Linux asks no consent for one program to script another; always granted.",
         "Nothing to do.", true},
        {Permission::fullDiskAccess, "full_disk_access", "Full Disk Access",
         "Reading and writing files anywhere the user can",
         "Orvex reads and writes whatever the user's own file permissions allow; always granted.",
         "Nothing to do.", true},
    };
    return table;
}

const PermissionRow* findPermission(std::string_view key) {
    for (const PermissionRow& row : linuxPermissionTable()) {
        if (row.key == key) {
            return &row;
        }
    }
    return nullptr;
}

const PermissionRow& permissionRow(Permission permission) {
    for (const PermissionRow& row : linuxPermissionTable()) {
        if (row.permission == permission) {
            return row;
        }
    }
    throw std::logic_error("a permission without a row");
}

PermissionStatus evaluatePermission(Permission permission, const PermissionFacts& facts) {
    PermissionStatus status{permission, false, {}};
    switch (permission) {
        case Permission::accessibility:
            if (!facts.displayOpen) {
                status.detail = "no X display could be opened";
            } else if (!facts.inputExtensionsUsable) {
                status.detail = "the X server lacks XTEST or XInputExtension";
            } else if (!facts.accessibilityBusReachable) {
                status.detail = "the accessibility bus (AT-SPI) does not answer";
            } else {
                status.granted = true;
                status.detail = "X input extensions and the accessibility bus are usable";
            }
            break;
        case Permission::screenRecording:
            status.granted = facts.displayReadable;
            status.detail = facts.displayReadable ? "the X display can be read"
                            : facts.displayOpen   ? "the X display's pixels cannot be read"
                                                  : "no X display could be opened";
            break;
        case Permission::microphone:
            status.granted = facts.captureDeviceOpenable;
            status.detail = facts.captureDeviceOpenable
                                ? "a sound capture device can be opened"
                                : "no sound capture device that this user may open";
            break;
        case Permission::speechRecognition:
            status.granted = facts.recognizerModelInstalled;
            status.detail = facts.recognizerModelInstalled
                                ? "the offline speech model is installed"
                                : "the offline speech model (pocketsphinx-en-us) is not installed";
            break;
        case Permission::automation:
        case Permission::fullDiskAccess:
            status.granted = true;
            status.detail = "Linux asks no consent for this";
            break;
    }
    return status;
}

bool hasOpenableCaptureDevice(const std::filesystem::path& folder) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with('c') &&
            ::access(entry->path().c_str(), R_OK | W_OK) == 0) {
            return true;
        }
    }
    return false;
}

bool hasUsableMicrophone(const std::filesystem::path& soundDevices,
                         const std::optional<std::string>& soundServer) {
    if (hasOpenableCaptureDevice(soundDevices)) {
        return true;
    }
    const auto inputs = pulseInputDevices(soundServer);
    return inputs && !inputs->empty();
}

namespace {

void probeDisplay(const std::optional<std::string>& name, PermissionFacts& facts) {
    // The X services' connection never ends the process on an error or a lost server, and its
    // trap keeps the probe's errors to this thread while other threads speak X on their own.
    const x11::DisplayPtr connection{x11::openDisplay(name ? name->c_str() : nullptr)};
    if (!connection) {
        return;
    }
    Display* display = connection.get();
    facts.displayOpen = true;
    x11::ErrorTrap trap(display);
    int opcode = 0, event = 0, error = 0;
    facts.inputExtensionsUsable =
        XQueryExtension(display, "XTEST", &opcode, &event, &error) &&
        XQueryExtension(display, "XInputExtension", &opcode, &event, &error);
    // One pixel is enough to know whether the screen can be read at all.
    if (XImage* pixel =
            XGetImage(display, DefaultRootWindow(display), 0, 0, 1, 1, AllPlanes, ZPixmap)) {
        facts.displayReadable = true;
        XDestroyImage(pixel);
    }
    trap.sync();
}

}  // namespace

PermissionFacts probePermissionFacts(const PermissionProbeSources& sources) {
    PermissionFacts facts;
    if (sources.display || std::getenv("DISPLAY") != nullptr) {
        probeDisplay(sources.display, facts);
    }
    facts.accessibilityBusReachable = !accessibilityBusProblem(sources.sessionBusAddress);
    facts.captureDeviceOpenable = hasUsableMicrophone(sources.soundDevices, sources.soundServer);
    std::error_code error;
    facts.recognizerModelInstalled = std::filesystem::is_directory(sources.recognizerModel, error);
    return facts;
}

}  // namespace orvex
