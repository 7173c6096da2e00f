#include "platform/linux/gnome/MutterRemoteDesktopInput.h"

#include <systemd/sd-bus.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "base/Utf8.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::gnome {
namespace {

constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kSessionInterface = "org.gnome.Mutter.RemoteDesktop.Session";
// X key codes are evdev codes plus 8.
constexpr unsigned kEvdevOffset = 8;
// Far enough to reach the top-left corner of any screen layout; Mutter keeps the pointer on it.
constexpr double kToCorner = -100000.0;

struct Message {
    sd_bus_message* value = nullptr;
    ~Message() { sd_bus_message_unref(value); }
};

struct Error {
    sd_bus_error value = SD_BUS_ERROR_NULL;
    ~Error() { sd_bus_error_free(&value); }
    std::string text(int result) const {
        return value.message != nullptr ? value.message : std::string(std::strerror(-result));
    }
};

}  // namespace

std::shared_ptr<MutterRemoteDesktopInput> MutterRemoteDesktopInput::connect(std::string& why) {
    auto input = std::shared_ptr<MutterRemoteDesktopInput>(new MutterRemoteDesktopInput());
    if (sd_bus_open_user(&input->bus_) < 0) {
        input->bus_ = nullptr;
        why = "no session bus answers, where Mutter's remote desktop service (" +
              std::string(kService) + ") would";
        return nullptr;
    }
    Error error;
    Message reply;
    const char* path = nullptr;
    int result = sd_bus_call_method(input->bus_, kService, kPath, kService, "CreateSession",
                                    &error.value, &reply.value, "");
    if (result < 0 || sd_bus_message_read(reply.value, "o", &path) < 0) {
        why = "Mutter's remote desktop service (" + std::string(kService) +
              ") does not answer on the session bus: " + error.text(result);
        return nullptr;
    }
    input->sessionPath_ = path;
    result = sd_bus_call_method(input->bus_, kService, path, kSessionInterface, "Start",
                                &error.value, nullptr, "");
    if (result < 0) {
        why = "Mutter's remote desktop service refused to start a session: " + error.text(result);
        input->sessionPath_.clear();
        return nullptr;
    }
    // Mutter adds the session's virtual keyboard and pointer to the seat with their first
    // events, which no window receives (the seat had no keyboard or pointer to focus a window
    // with): a Shift and a motion of nothing now take that loss.
    try {
        std::lock_guard lock(input->mutex_);
        const unsigned shift = *x11::xKeycodeOf(KeyCodes::shift);
        input->sendKeycode(shift, true);
        input->sendKeycode(shift, false);
        input->call("NotifyPointerMotionRelative", "dd", 0.0, 0.0);
    } catch (const InputSynthesizerError& error) {
        why = error.what();
        return nullptr;
    }
    return input;
}

MutterRemoteDesktopInput::~MutterRemoteDesktopInput() {
    if (bus_ != nullptr && !sessionPath_.empty()) {
        sd_bus_call_method(bus_, kService, sessionPath_.c_str(), kSessionInterface, "Stop", nullptr,
                           nullptr, "");
    }
    sd_bus_flush_close_unref(bus_);
}

template <typename... Arguments>
void MutterRemoteDesktopInput::call(const char* method, const char* types, Arguments... arguments) {
    Error error;
    const int result = sd_bus_call_method(bus_, kService, sessionPath_.c_str(), kSessionInterface,
                                          method, &error.value, nullptr, types, arguments...);
    if (result < 0) {
        throw InputSynthesizerError("Mutter's remote desktop session refused " +
                                    std::string(method) + ": " + error.text(result));
    }
}

void MutterRemoteDesktopInput::sendKeycode(unsigned xKeycode, bool pressed) {
    call("NotifyKeyboardKeycode", "ub", static_cast<uint32_t>(xKeycode - kEvdevOffset),
         static_cast<int>(pressed));
}

void MutterRemoteDesktopInput::postKeyEvent(const KeyEvent& event) {
    const std::vector<x11::KeyStep> steps = x11::keyStepsOf(event);
    std::lock_guard lock(mutex_);
    for (const x11::KeyStep& step : steps) {
        sendKeycode(step.xKeycode, step.pressed);
    }
}

void MutterRemoteDesktopInput::typeText(const std::string& utf8Text) {
    std::vector<uint32_t> symbols;
    for (size_t index = 0; index < utf8Text.size();) {
        const auto sequence = decodeUtf8At(utf8Text, index);
        if (!sequence) {
            throw InputSynthesizerError("the text is not valid UTF-8");
        }
        const char32_t codePoint = sequence->codePoint;
        symbols.push_back(codePoint == U'\n' || codePoint == U'\r' ? XKB_KEY_Return
                          : codePoint == U'\t'                     ? XKB_KEY_Tab
                                               : xkb_utf32_to_keysym(codePoint));
        index += sequence->length;
    }
    std::lock_guard lock(mutex_);
    for (uint32_t symbol : symbols) {
        // Mutter finds the key and the level (Shift) that type the symbol.
        call("NotifyKeyboardKeysym", "ub", symbol, 1);
        call("NotifyKeyboardKeysym", "ub", symbol, 0);
    }
}

void MutterRemoteDesktopInput::postMouseEvent(const MouseEvent& event) {
    std::lock_guard lock(mutex_);
    // From the corner, since the user's own mouse may have moved the pointer meanwhile; not
    // for a button that goes down or up where the last event put it, as the way to the corner
    // and back would drag.
    if (pointer_ != event.location || event.type == MouseEventType::moved ||
        event.type == MouseEventType::dragged) {
        call("NotifyPointerMotionRelative", "dd", kToCorner, kToCorner);
        call("NotifyPointerMotionRelative", "dd", event.location.x, event.location.y);
        pointer_ = event.location;
    }
    if (event.type == MouseEventType::buttonDown || event.type == MouseEventType::buttonUp) {
        call("NotifyPointerButton", "ib", static_cast<int32_t>(x11::evdevButtonOf(event.button)),
             static_cast<int>(event.type == MouseEventType::buttonDown));
    }
}

void MutterRemoteDesktopInput::postScrollEvent(const ScrollEvent& event) {
    std::lock_guard lock(mutex_);
    // Mutter's steps grow downwards and rightwards; axis 0 is vertical, 1 horizontal.
    if (event.deltaY != 0) {
        call("NotifyPointerAxisDiscrete", "ui", 0u, static_cast<int32_t>(-event.deltaY));
    }
    if (event.deltaX != 0) {
        call("NotifyPointerAxisDiscrete", "ui", 1u, static_cast<int32_t>(-event.deltaX));
    }
}

Point MutterRemoteDesktopInput::pointerLocation() const {
    std::lock_guard lock(mutex_);
    return pointer_.value_or(Point{});
}

}  // namespace orvex::gnome
