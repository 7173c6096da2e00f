/*
 * Connects each service of a Plasma session and pairs it with its status line. Every function has
 * the same shape: try the KDE mechanism, and on failure return an unavailable service carrying the
 * reason, with a status that adds a remedy. Callers thus get a service object either way. Screen
 * capture takes the window server as an argument, so the windows are connected before it.
 */
#include "platform/linux/kde/KdeServices.h"

#include "platform/linux/kde/KGlobalAccelTap.h"
#include "platform/linux/kde/KwinFakeInput.h"
#include "platform/linux/kde/KwinScreenShot.h"
#include "platform/linux/kde/KwinWindows.h"
#include "platform/linux/wayland/WlrDataControlPasteboard.h"
#include "platform/unavailable/UnavailableServices.h"

namespace orvex::kde {
namespace {

// Each name is used for both the working and the failed status, so a row names the same mechanism
// either way.
const std::string kShortcuts = "KDE global shortcuts (kglobalaccel)";
const std::string kFakeInput = "KWin fake input";
const std::string kScript = "KWin script over D-Bus";
const std::string kScreenShot = "KWin ScreenShot2";
const std::string kDataControl = "Wayland data-control";
// What makes KWin offer a program what its desktop entry asks for.
const std::string kEntryRemedy =
    "install Orvex's package (its desktop entries for orvexd and orvex ask KWin for fake input, "
    "the clipboard and screenshots), run \"kbuildsycoca5\" and restart orvexd";

}  // namespace

KdeService<KeyboardTap> connectKdeKeyboardTap(RunLoop& loop) {
    if (auto tap = KGlobalAccelTap::connect(loop)) {
        return {tap, {"keyboard tap", kShortcuts}};
    }
    const std::string missing =
        "KDE's global shortcut service (org.kde.kglobalaccel) does not answer on the session bus";
    return {unavailableKeyboardTap(missing),
            {"keyboard tap", kShortcuts, missing, std::nullopt,
             "start orvexd inside the Plasma session, where KWin runs the service"}};
}

KdeService<InputSynthesizer> connectKdeInput(const std::string& waylandDisplay) {
    std::string why;
    if (auto input = KwinFakeInput::connect(waylandDisplay, why)) {
        return {input, {"input", kFakeInput}};
    }
    return {unavailableInputSynthesizer(why),
            {"input", kFakeInput, why, std::nullopt, kEntryRemedy}};
}

KdeService<Pasteboard> connectKdeClipboard(const std::string& waylandDisplay) {
    std::string why;
    // Handed to connect() along with why, as the wording for a clipboard that KWin withholds.
    const std::string withheld =
        "KWin offers the clipboard only to programs whose desktop entry lists "
        "zwlr_data_control_manager_v1 in X-KDE-Wayland-Interfaces";
    if (auto clipboard =
            wayland::WlrDataControlPasteboard::connect(waylandDisplay, why, withheld)) {
        return {clipboard, {"pasteboard", kDataControl}};
    }
    return {unavailablePasteboard(why),
            {"pasteboard", kDataControl, why, std::nullopt, kEntryRemedy}};
}

KdeWindows connectKdeWindows(RunLoop& loop) {
    std::string why;
    if (auto windows = KwinWindows::connect(loop, why)) {
        // Both entries share one KwinWindows, so the workspace and the window server live and fail
        // together.
        return {{windows, {"workspace", kScript}}, {windows, {"windows", kScript}}};
    }
    const std::string remedy =
        "start orvexd inside the Plasma session, where KWin's scripting answers on the session bus";
    return {{unavailableWorkspace(why), {"workspace", kScript, why, std::nullopt, remedy}},
            {unavailableWindowServer(why), {"windows", kScript, why, std::nullopt, remedy}}};
}

KdeService<ScreenCapture> connectKdeScreenCapture(const std::shared_ptr<WindowServer>& windows) {
    // Null when the window server is not KWin's, for example the unavailable one; handles then
    // stays empty and the connection is still tried.
    auto kwinWindows = std::dynamic_pointer_cast<KwinWindows>(windows);
    KwinScreenShot::WindowHandles handles;
    if (kwinWindows) {
        // Held weakly, so the capture does not keep the window server alive; once that is gone, an
        // id has no handle.
        handles = [weak = std::weak_ptr<KwinWindows>(kwinWindows)](uint32_t id) {
            auto alive = weak.lock();
            return alive ? alive->kwinHandleOf(id) : std::nullopt;
        };
    }
    std::string why;
    auto capture = KwinScreenShot::connect(handles, why);
    if (capture) {
        // KWin decides by the program, once: a pixel now tells whether every capture will work.
        try {
            // The pixel itself is discarded. Only a ScreenCaptureError leads to the unavailable
            // service; another exception would leave this function.
            capture->captureRegion(makeRect(0, 0, 1, 1));
            return {capture, {"screen capture", kScreenShot}};
        } catch (const ScreenCaptureError& error) {
            why = error.what();
        }
    }
    // Reached in two ways: connect() gave no capture and set why, or the trial capture failed and
    // its message replaced why.
    return {unavailableScreenCapture(why),
            {"screen capture", kScreenShot, why, std::nullopt, kEntryRemedy}};
}

}  // namespace orvex::kde
