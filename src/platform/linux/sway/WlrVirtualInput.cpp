/*
 * Turns key, text, pointer and scroll events into requests on a virtual keyboard and a virtual
 * pointer. Each posting method takes mutex_, gets the Session from session(), which connects if
 * there is none, queues its requests and calls settle to wait for the compositor. Keys go through
 * sendKey, which may have to send a changed keymap first; mouse events go through movePointer,
 * which asks sway for the outputs on each call. A failed roundtrip drops the Session and throws,
 * so the event is lost and the next call connects again.
 */
#include "platform/linux/sway/WlrVirtualInput.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/Utf8.h"
#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/wayland/WaylandClient.h"
#include "platform/linux/x11/X11KeyMap.h"
#include "platform/linux/x11/X11Text.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace orvex::sway {

using wayland::WaylandClient;

namespace {

// The real modifiers as XKB numbers them, which the keyboard's modifiers request carries.
constexpr uint32_t kShiftMask = 1u << 0;
constexpr uint32_t kLockMask = 1u << 1;
constexpr uint32_t kControlMask = 1u << 2;
constexpr uint32_t kMod1Mask = 1u << 3;
// Mod1 to Mod5 take bits 3 to 7, which makes Mod4 bit 6, or 64.
constexpr uint32_t kMod4Mask = 1u << 6;

// The kernel's button codes and wl_pointer's states and axes.
constexpr uint32_t kButtonLeft = 0x110;
constexpr uint32_t kButtonRight = 0x111;
constexpr uint32_t kButtonMiddle = 0x112;
constexpr uint32_t kPressed = 1;
constexpr uint32_t kReleased = 0;
constexpr uint32_t kVerticalAxis = 0;
constexpr uint32_t kHorizontalAxis = 1;
constexpr uint32_t kWheel = 0;
// Keys sent sooner than this after a virtual keyboard was made miss clients (foot lost the
// first one every other time); later ones arrive, whatever the keymap changes in between.
constexpr auto kKeyboardSettling = std::chrono::milliseconds(300);
// How far one wheel step scrolls, in the units wl_pointer's axis events use.
constexpr double kStepLength = 15.0;

// Flags without a counterpart here are dropped. Shift with command gives 1 | 64 = 65.
uint32_t modifierMaskOf(uint64_t flags) {
    uint32_t mask = 0;
    mask |= (flags & KeyFlags::shift) != 0 ? kShiftMask : 0;
    mask |= (flags & KeyFlags::capsLock) != 0 ? kLockMask : 0;
    mask |= (flags & KeyFlags::control) != 0 ? kControlMask : 0;
    mask |= (flags & KeyFlags::option) != 0 ? kMod1Mask : 0;
    mask |= (flags & KeyFlags::command) != 0 ? kMod4Mask : 0;
    return mask;
}

uint32_t buttonOf(MouseButton button) {
    switch (button) {
        case MouseButton::right:
            return kButtonRight;
        case MouseButton::middle:
            return kButtonMiddle;
        case MouseButton::left:
            // Left shares the return after the switch, so a value outside the enumeration also
            // counts as left.
            break;
    }
    return kButtonLeft;
}

// The key symbol a character is typed with; line breaks and tabs are the keys a user presses.
uint32_t keysymOfCharacter(char32_t character) {
    switch (character) {
        case U'\n':
        case U'\r':
            return XKB_KEY_Return;
        case U'\t':
            return XKB_KEY_Tab;
        default:
            // Gives XKB_KEY_NoSymbol for a character without a key symbol; typeText skips those.
            return xkb_utf32_to_keysym(character);
    }
}

}  // namespace

struct WlrVirtualInput::Session {
    explicit Session(const std::string& display)
        : client(display, {&zwp_virtual_keyboard_manager_v1_interface,
                           &zwlr_virtual_pointer_manager_v1_interface}) {}
    ~Session() {
        zwp_virtual_keyboard_v1_destroy(keyboard);
        zwlr_virtual_pointer_v1_destroy(pointer);
    }

    // Must stay the first member: the ones below are initialised from it in this order, and it is
    // destroyed after the destructor's body, so the connection is still open when the keyboard and
    // pointer are destroyed.
    WaylandClient client;
    wl_display* display = client.display();
    zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
        client.global<zwp_virtual_keyboard_manager_v1>(zwp_virtual_keyboard_manager_v1_interface),
        client.seat());
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(
        client.global<zwlr_virtual_pointer_manager_v1>(zwlr_virtual_pointer_manager_v1_interface),
        client.seat());
};

std::shared_ptr<WlrVirtualInput> WlrVirtualInput::connect(const std::string& display,
                                                          const std::string& swaySocket,
                                                          std::string& why) {
    auto input = std::shared_ptr<WlrVirtualInput>(new WlrVirtualInput(display, swaySocket));
    try {
        // session() touches state that mutex_ guards and does not lock by itself, so its callers
        // hold the mutex.
        std::lock_guard lock(input->mutex_);
        // Connecting here reports a missing compositor or protocol at once, and starts the
        // keyboard's settling time before the first key is wanted.
        input->session();
    } catch (const InputSynthesizerError& error) {
        why = error.what();
        return nullptr;
    }
    return input;
}

WlrVirtualInput::WlrVirtualInput(std::string display, const std::string& swaySocket)
    : display_(std::move(display)), requests_(swaySocket) {}

WlrVirtualInput::~WlrVirtualInput() = default;

// Call with mutex_ held. The reference is good until settle fails, since that destroys the
// Session.
WlrVirtualInput::Session& WlrVirtualInput::session() {
    if (session_) {
        return *session_;
    }
    std::unique_ptr<Session> session;
    try {
        session = std::make_unique<Session>(display_);
    } catch (const std::runtime_error& error) {
        // Covers both a compositor that does not answer and one that lacks a global, so callers
        // have one exception type to handle.
        throw InputSynthesizerError(error.what());
    }
    // The new keyboard starts with the keymap as it stands; a keyboard without one may send no key.
    keymap_ = VirtualKeymap();
    keymap_.keyFor(XKB_KEY_VoidSymbol);
    // Stored before the first roundtrip because settle clears session_ on failure; the local
    // pointer is empty from here on.
    session_ = std::move(session);
    try {
        sendKeymap(*session_);
        settle(*session_);
        keyboardReadyAt_ = std::chrono::steady_clock::now() + kKeyboardSettling;
    } catch (const InputSynthesizerError&) {
        // settle has already cleared session_, but sendKeymap has not. Without this a keyboard
        // that got no keymap would be handed out by the next call.
        session_.reset();
        throw;
    }
    return *session_;
}

void WlrVirtualInput::sendKeymap(Session& session) {
    const std::string text = keymap_.text();
    const int fd = ::memfd_create("orvex-keymap", MFD_CLOEXEC);
    // A short write counts as failure too, as the compositor would read a truncated keymap.
    if (fd < 0 ||
        ::write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
        if (fd >= 0) {
            ::close(fd);
        }
        throw InputSynthesizerError("cannot hand the compositor the virtual keyboard's keymap");
    }
    // The size includes the terminating null: a text of 1000 bytes is written and announced as
    // 1001. libwayland duplicates the descriptor when it queues the request, so ours can be closed
    // right after.
    zwp_virtual_keyboard_v1_keymap(session.keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                   static_cast<uint32_t>(text.size() + 1));
    ::close(fd);
}

// A roundtrip returns once the compositor has handled everything sent before it. On failure the
// Session that the argument refers to is gone, so the exception must leave the calling method
// without another use of it.
void WlrVirtualInput::settle(Session& session) {
    if (wl_display_roundtrip(session.display) < 0) {
        session_.reset();
        throw InputSynthesizerError("the Wayland compositor went away");
    }
}

uint32_t WlrVirtualInput::now() const {
    // Milliseconds cut to 32 bits, which wrap around after about 49.7 days.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

void WlrVirtualInput::sendKey(Session& session, uint32_t keysym, uint32_t modifiers, bool down) {
    // Made at start, the keyboard has long settled by the time anything is typed.
    std::this_thread::sleep_until(keyboardReadyAt_);
    const VirtualKeymap::Key key = keymap_.keyFor(keysym);
    // The code of a newly added key means nothing in the keymap the compositor holds, so the new
    // keymap has to go out before the key does.
    if (key.keymapChanged) {
        sendKeymap(session);
    }
    // The mask is sent with each press and release, before the key, so that the key is read with
    // exactly these modifiers. It goes in as depressed modifiers; latched, locked and group stay
    // zero.
    zwp_virtual_keyboard_v1_modifiers(session.keyboard, modifiers, 0, 0, 0);
    zwp_virtual_keyboard_v1_key(session.keyboard, now(), key.code, down ? kPressed : kReleased);
}

void WlrVirtualInput::postKeyEvent(const KeyEvent& event) {
    // From position to symbol: the event's code gives an X keycode, the layout gives that key's
    // symbol name, and the name gives the keysym that sendKey looks up in the virtual keymap. A
    // code that fails either of the first two steps throws before anything is sent.
    const auto keycode = x11::xKeycodeOf(event.keyCode);
    const auto name = keycode ? layout_.symbolName(*keycode) : std::nullopt;
    if (!name) {
        throw InputSynthesizerError("no key has the code " + std::to_string(event.keyCode));
    }
    const uint32_t keysym = xkb_keysym_from_name(name->c_str(), XKB_KEYSYM_NO_FLAGS);
    std::lock_guard lock(mutex_);
    Session& current = session();
    // A modifier change sends no key, just the new mask. It stays in force until the next
    // modifiers request.
    if (event.type == KeyEventType::flagsChanged) {
        zwp_virtual_keyboard_v1_modifiers(current.keyboard, modifierMaskOf(event.flags), 0, 0, 0);
    } else {
        sendKey(current, keysym, modifierMaskOf(event.flags), event.type == KeyEventType::keyDown);
        // Lifts the modifiers once the key is up, or they would stay held for whatever comes next.
        // Command with C sends mask 64 and the press, then mask 64 and the release, then mask 0.
        if (event.type == KeyEventType::keyUp) {
            zwp_virtual_keyboard_v1_modifiers(current.keyboard, 0, 0, 0, 0);
        }
    }
    settle(current);
}

void WlrVirtualInput::typeText(const std::string& utf8Text) {
    // The whole text is checked before the first key, so invalid input types nothing rather than a
    // part.
    if (const auto bad = firstInvalidUtf8Byte(utf8Text)) {
        throw InputSynthesizerError("The text to type is not valid UTF-8 (byte " +
                                    std::to_string(*bad) + ")");
    }
    std::lock_guard lock(mutex_);
    Session& current = session();
    for (const char32_t character : x11::codePointsOf(utf8Text)) {
        const uint32_t keysym = keysymOfCharacter(character);
        if (keysym == XKB_KEY_NoSymbol) {
            continue;
        }
        // Modifiers are zero because the keymap has a key for the symbol itself: a capital needs
        // no shift.
        sendKey(current, keysym, 0, true);
        sendKey(current, keysym, 0, false);
        // Each character is taken before the next, so that a keymap change never overtakes it.
        settle(current);
    }
}

// Queues the motion without a frame or a roundtrip; the caller adds both.
void WlrVirtualInput::movePointer(Session& session, const Point& location) {
    // Absolute positions are fractions of the box that holds every output.
    Rect box{{0, 0}, {1, 1}};
    try {
        const auto screens = parseSwayOutputs(requests_.request(SwayMessageType::getOutputs));
        if (!screens.empty()) {
            // Starts from the first output rather than from zero, so that an arrangement that does
            // not touch the origin is not stretched to it.
            double minX = screens[0].frame.minX(), minY = screens[0].frame.minY();
            double maxX = screens[0].frame.maxX(), maxY = screens[0].frame.maxY();
            for (const ScreenInfo& screen : screens) {
                minX = std::min(minX, screen.frame.minX());
                minY = std::min(minY, screen.frame.minY());
                maxX = std::max(maxX, screen.frame.maxX());
                maxY = std::max(maxY, screen.frame.maxY());
            }
            // Outputs of 1920x1080 at x = -1920 and 2560x1440 at x = 0 give a box from -1920 that
            // is 4480 wide and 1440 high. A location at x = 100 is then sent as 2020 of 4480.
            box = {{minX, minY}, {maxX - minX, maxY - minY}};
        }
    } catch (const SwayIpcError& error) {
        throw InputSynthesizerError(std::string("sway does not answer: ") + error.what());
    }
    // Keeps the position within 0 and extent - 1: with an extent of 4480, 5000 becomes 4479 and -5
    // becomes 0. The inner max keeps the upper bound from falling below the lower one, which
    // std::clamp requires.
    const auto clamp = [](double value, double extent) {
        return static_cast<uint32_t>(std::clamp(value, 0.0, std::max(extent - 1, 0.0)));
    };
    zwlr_virtual_pointer_v1_motion_absolute(
        session.pointer, now(), clamp(location.x - box.minX(), box.size.width),
        clamp(location.y - box.minY(), box.size.height), static_cast<uint32_t>(box.size.width),
        static_cast<uint32_t>(box.size.height));
    // Remembers the location as asked for, before clamping.
    pointer_ = location;
}

void WlrVirtualInput::postMouseEvent(const MouseEvent& event) {
    std::lock_guard lock(mutex_);
    Session& current = session();
    // The pointer moves first so that a button acts at the event's location. Event types other
    // than button down and up end with this motion.
    movePointer(current, event.location);
    if (event.type == MouseEventType::buttonDown || event.type == MouseEventType::buttonUp) {
        zwlr_virtual_pointer_v1_button(
            current.pointer, now(), buttonOf(event.button),
            event.type == MouseEventType::buttonDown ? kPressed : kReleased);
    }
    // Ends the group: clients take the motion and the button as one event.
    zwlr_virtual_pointer_v1_frame(current.pointer);
    settle(current);
}

void WlrVirtualInput::postScrollEvent(const ScrollEvent& event) {
    std::lock_guard lock(mutex_);
    Session& current = session();
    zwlr_virtual_pointer_v1_axis_source(current.pointer, kWheel);
    // Wayland scrolls down and right for positive values; the event's lines go up and left.
    for (const auto& [axis, lines] :
         {std::pair{kVerticalAxis, event.deltaY}, std::pair{kHorizontalAxis, event.deltaX}}) {
        // Three lines up, deltaY = 3, become an axis value of -45 and -3 discrete steps. A zero
        // delta sends nothing for its axis.
        if (lines != 0) {
            zwlr_virtual_pointer_v1_axis_discrete(
                current.pointer, now(), axis, wl_fixed_from_double(-lines * kStepLength), -lines);
        }
    }
    zwlr_virtual_pointer_v1_frame(current.pointer);
    settle(current);
}

Point WlrVirtualInput::pointerLocation() const {
    // Waits for a request in progress, which can include the new keyboard's settling time.
    std::lock_guard lock(mutex_);
    return pointer_;
}

std::vector<std::string> WlrVirtualInput::focusedWindowClass() const {
    try {
        for (const SwayView& view : parseSwayViews(requests_.request(SwayMessageType::getTree))) {
            // Takes the first focused view; with none focused the result is empty, the same as
            // when sway does not answer.
            if (view.focused) {
                return view.classes;
            }
        }
    } catch (const SwayIpcError&) {
        // No sway to ask: the text goes in the plain way.
    }
    return {};
}

}  // namespace orvex::sway
