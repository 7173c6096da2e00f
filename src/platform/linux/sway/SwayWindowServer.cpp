/*
 * Answers window and screen queries by asking sway for its tree or outputs each time, and changes
 * a window by sending a command string addressed to its container id. Nothing is cached between
 * calls, so a query shows sway's state at that moment. Changes go through one helper that looks
 * the window up first and turns the outcomes into distinct WindowServerError kinds.
 */
#include "platform/linux/sway/SwayWindowServer.h"

#include <cmath>

#include "platform/linux/sway/SwayTree.h"

namespace orvex::sway {
namespace {

// Rounds to the nearest whole pixel, halves away from zero: 99.5 gives "100 px" and -0.5 gives "-1
// px".
std::string pixels(double value) {
    return std::to_string(static_cast<long>(std::lround(value))) + " px";
}

}  // namespace

SwayWindowServer::SwayWindowServer(const std::string& socketPath, OwnerName ownerName)
    : requests_(socketPath), ownerName_(std::move(ownerName)) {}

std::string SwayWindowServer::ask(SwayMessageType type) const {
    try {
        return requests_.request(type);
    } catch (const SwayIpcError& error) {
        throw WindowServerError(WindowServerError::Kind::unavailable,
                                std::string("sway does not answer: ") + error.what());
    }
}

std::vector<WindowInfo> SwayWindowServer::windows(bool onScreenOnly) const {
    std::vector<WindowInfo> windows;
    for (const SwayView& view : parseSwayViews(ask(SwayMessageType::getTree))) {
        if (onScreenOnly && !view.visible) {
            continue;
        }
        WindowInfo info;
        info.id = static_cast<WindowId>(view.id);
        info.ownerPid = view.pid;
        info.ownerName = ownerName_ ? ownerName_(view.pid).value_or("") : "";
        // Without a name from the callback, the last class stands in: the app id of a Wayland
        // window, or the class rather than the instance of an XWayland one.
        if (info.ownerName.empty() && !view.classes.empty()) {
            info.ownerName = view.classes.back();
        }
        info.title = view.title;
        info.frame = view.frame;
        info.isOnScreen = view.visible;
        info.isMinimized = view.inScratchpad;
        windows.push_back(std::move(info));
    }
    return windows;
}

std::optional<WindowInfo> SwayWindowServer::window(WindowId id) const {
    // Searches the off-screen windows too, so one in the scratchpad or on a hidden workspace can
    // still be raised or moved.
    for (WindowInfo& info : windows(false)) {
        if (info.id == id) {
            return std::move(info);
        }
    }
    return std::nullopt;
}

void SwayWindowServer::runFor(WindowId id, const std::string& commands) {
    // Checked first so that an unknown id is reported as windowNotFound; a command that sway turns
    // down is reported as failed below.
    if (!window(id)) {
        throw WindowServerError(WindowServerError::Kind::windowNotFound,
                                "no window has the id " + std::to_string(id));
    }
    const std::string criteria = "[con_id=" + std::to_string(id) + "] ";
    bool done = false;
    try {
        done = requests_.run(criteria + commands);
    } catch (const SwayIpcError& error) {
        throw WindowServerError(WindowServerError::Kind::unavailable,
                                std::string("sway does not answer: ") + error.what());
    }
    if (!done) {
        throw WindowServerError(WindowServerError::Kind::failed,
                                "sway refused to change the window " + std::to_string(id));
    }
}

void SwayWindowServer::setFrame(WindowId id, const Rect& frame) {
    // A tiled window's frame is the layout's; only a floating one goes where it is told.
    const std::string criteria = "; [con_id=" + std::to_string(id) + "] ";
    // Criteria hold only up to the next semicolon, so each command repeats them. For id 7 and an
    // 800 x 600 frame at (10, 20) this sends "[con_id=7] floating enable; [con_id=7] resize set
    // width 800 px height 600 px; [con_id=7] move absolute position 10 px 20 px". Floating comes
    // first because the size and position apply to a floating window.
    runFor(id, "floating enable" + criteria + "resize set width " + pixels(frame.size.width) +
                   " height " + pixels(frame.size.height) + criteria + "move absolute position " +
                   pixels(frame.origin.x) + " " + pixels(frame.origin.y));
}

void SwayWindowServer::raise(WindowId id) {
    runFor(id, "focus");
}

void SwayWindowServer::minimize(WindowId id) {
    runFor(id, "move scratchpad");
}

std::vector<ScreenInfo> SwayWindowServer::screens() const {
    return parseSwayOutputs(ask(SwayMessageType::getOutputs));
}

}  // namespace orvex::sway
