#include "platform/linux/x11/X11InputSynthesizer.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "base/Utf8.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11KeyMap.h"
#include "platform/linux/x11/X11Text.h"
#include "platform/linux/x11/X11WindowProperties.h"

namespace orvex::x11 {
namespace {

// The modifiers a held key can add to typed text. Caps Lock and Num Lock are locks, not held
// keys, and are left as the user set them.
constexpr std::array<int, 6> kClearedModifierIndices = {
    ShiftMapIndex, ControlMapIndex, Mod1MapIndex, Mod3MapIndex, Mod4MapIndex, Mod5MapIndex};

bool keyIsDown(const char keys[32], unsigned keycode) {
    return (keys[keycode / 8] & (1 << (keycode % 8))) != 0;
}

// The keys that keyboards other than the synthetic XTest one hold down right now.
std::array<char, 32> keysHeldByRealKeyboards(Display* display) {
    std::array<char, 32> held{};
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(display, &count);
    for (int i = 0; i < count; ++i) {
        const XDeviceInfo& info = devices[i];
        if (info.use != IsXExtensionKeyboard || std::strstr(info.name, "XTEST") != nullptr) {
            continue;
        }
        XDevice* device = XOpenDevice(display, info.id);
        if (device == nullptr) {
            continue;
        }
        if (XDeviceState* state = XQueryDeviceState(display, device)) {
            auto* item = state->data;
            for (int c = 0; c < state->num_classes; ++c) {
                if (item->c_class == KeyClass) {
                    const auto* keys = reinterpret_cast<XKeyState*>(item);
                    for (size_t b = 0; b < held.size(); ++b) {
                        held[b] = static_cast<char>(held[b] | keys->keys[b]);
                    }
                }
                item = reinterpret_cast<XInputClass*>(reinterpret_cast<char*>(item) + item->length);
            }
            XFreeDeviceState(state);
        }
        XCloseDevice(display, device);
    }
    if (devices != nullptr) {
        XFreeDeviceList(devices);
    }
    return held;
}

KeySym keysymOf(char32_t codePoint) {
    switch (codePoint) {
        case U'\n':
        case U'\r':
            return XK_Return;
        case U'\t':
            return XK_Tab;
        case U'\b':
            return XK_BackSpace;
        default:
            break;
    }
    if ((codePoint >= 0x20 && codePoint <= 0x7E) || (codePoint >= 0xA0 && codePoint <= 0xFF)) {
        return codePoint;
    }
    return 0x01000000 | codePoint;
}

}  // namespace

std::shared_ptr<X11InputSynthesizer> X11InputSynthesizer::connect(
    const char* displayName, std::shared_ptr<X11SentKeys> sentKeys) {
    Display* display = openDisplay(displayName);
    if (display == nullptr) {
        return nullptr;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        closeDisplay(display);
        return nullptr;
    }
    return std::shared_ptr<X11InputSynthesizer>(new X11InputSynthesizer(
        displayName != nullptr ? displayName : "", display, std::move(sentKeys)));
}

std::shared_ptr<X11InputSynthesizer> X11InputSynthesizer::awaitServer(
    std::string displayName, std::shared_ptr<X11SentKeys> sentKeys) {
    return std::shared_ptr<X11InputSynthesizer>(
        new X11InputSynthesizer(std::move(displayName), nullptr, std::move(sentKeys)));
}

X11InputSynthesizer::X11InputSynthesizer(std::string displayName, Display* display,
                                         std::shared_ptr<X11SentKeys> sentKeys)
    : displayName_(std::move(displayName)), sentKeys_(std::move(sentKeys)) {
    if (display != nullptr) {
        adopt(display);
    }
    restoreThread_ = std::thread([this] { restoreLoop(); });
}

void X11InputSynthesizer::adopt(Display* display) {
    display_ = display;
    shiftKeycode_ = XKeysymToKeycode(display_, XK_Shift_L);
    spareKeycodes_.clear();
    mappedSpares_.clear();
    nextSpare_ = 0;
    int minKeycode = 0, maxKeycode = 0, perKeycode = 0;
    XDisplayKeycodes(display_, &minKeycode, &maxKeycode);
    KeySym* map = XGetKeyboardMapping(display_, static_cast<KeyCode>(minKeycode),
                                      maxKeycode - minKeycode + 1, &perKeycode);
    for (int keycode = maxKeycode; keycode >= minKeycode && map != nullptr; --keycode) {
        const KeySym* syms = map + (keycode - minKeycode) * perKeycode;
        if (std::all_of(syms, syms + perKeycode, [](KeySym s) { return s == NoSymbol; })) {
            spareKeycodes_.push_back(static_cast<unsigned>(keycode));
        }
    }
    if (map != nullptr) {
        XFree(map);
    }
}

X11InputSynthesizer::~X11InputSynthesizer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    restoreWake_.notify_all();
    restoreThread_.join();
    std::lock_guard lock(mutex_);
    unmapSpares();
    closeDisplay(display_);
}

void X11InputSynthesizer::checkConnection() const {
    if (display_ == nullptr || isBroken(display_)) {
        throw InputSynthesizerError("The X server is gone");
    }
}

void X11InputSynthesizer::ensureConnected() {
    if (display_ != nullptr && !isBroken(display_)) {
        // Nothing reads this connection between calls, so a server that went away since the
        // last one shows only once a request fails: one round trip asks before acting, and the
        // action goes to the server now on the display (a restarted one) rather than failing.
        XSync(display_, False);
        if (!isBroken(display_)) {
            return;
        }
    }
    // A server that came back (or a new one on the same display) is used from the next event on;
    // the keys the old one never reported are forgotten.
    Display* display = openDisplay(displayName_.empty() ? nullptr : displayName_.c_str());
    int event = 0, error = 0, major = 0, minor = 0;
    if (display == nullptr || !XTestQueryExtension(display, &event, &error, &major, &minor)) {
        closeDisplay(display);
        throw InputSynthesizerError("The X server is gone");
    }
    closeDisplay(display_);
    if (sentKeys_) {
        sentKeys_->clear();
    }
    adopt(display);
}

void X11InputSynthesizer::connectedDisplay() const {
    // Queries reconnect as actions do: a server restarted since the last call answers them. The
    // synthesizer is never made const (it lives in a shared_ptr to a mutable object), so taking
    // the connection up from a query is sound.
    const_cast<X11InputSynthesizer*>(this)->ensureConnected();
}

void X11InputSynthesizer::sendKey(unsigned keycode, bool down) {
    if (sentKeys_) {
        sentKeys_->expect(keycode, down);
    }
    XTestFakeKeyEvent(display_, keycode, down ? True : False, CurrentTime);
}

X11InputSynthesizer::HeldModifiers X11InputSynthesizer::releaseHeldModifiers(unsigned keep) {
    HeldModifiers held;
    char keys[32];
    XQueryKeymap(display_, keys);
    XModifierKeymap* modifiers = XGetModifierMapping(display_);
    if (modifiers == nullptr) {
        // The first request after the server went away is where the loss shows.
        checkConnection();
        return held;
    }
    for (int index : kClearedModifierIndices) {
        if ((keep & (1u << index)) != 0) {
            continue;
        }
        for (int k = 0; k < modifiers->max_keypermod; ++k) {
            const unsigned keycode = modifiers->modifiermap[index * modifiers->max_keypermod + k];
            if (keycode != 0 && keyIsDown(keys, keycode) &&
                std::find(held.keycodes.begin(), held.keycodes.end(), keycode) ==
                    held.keycodes.end()) {
                held.keycodes.push_back(keycode);
                sendKey(keycode, false);
            }
        }
    }
    XFreeModifiermap(modifiers);
    return held;
}

void X11InputSynthesizer::restoreModifiers(const HeldModifiers& held) {
    if (held.keycodes.empty()) {
        return;
    }
    // Pressing a modifier again that nobody holds any more would leave it stuck; only a key still
    // down on a real keyboard goes back down.
    const auto stillHeld = keysHeldByRealKeyboards(display_);
    for (unsigned keycode : held.keycodes) {
        if (keyIsDown(stillHeld.data(), keycode)) {
            sendKey(keycode, true);
        }
    }
}

void X11InputSynthesizer::postKeyEvent(const KeyEvent& event) {
    std::lock_guard lock(mutex_);
    ensureConnected();
    const auto keycode = xKeycodeOf(event.keyCode);
    if (!keycode) {
        throw InputSynthesizerError("No X key for key code " + std::to_string(event.keyCode));
    }
    if (const uint64_t own = modifierFlagOfKey(event.keyCode); own != 0) {
        const bool down = event.type == KeyEventType::flagsChanged
                              ? (event.flags & own) != 0
                              : event.type == KeyEventType::keyDown;
        sendKey(*keycode, down);
        XSync(display_, False);
        return;
    }
    if (event.type == KeyEventType::keyUp) {
        sendKey(*keycode, false);
        XSync(display_, False);
        return;
    }
    if (event.type != KeyEventType::keyDown) {
        return;
    }
    // The key goes down with exactly the event's modifiers: held ones it lacks are let go and the
    // ones it names are pressed, and both come back as they were right after.
    const unsigned wanted = xModifiersOf(event.flags) & ~LockMask;
    const HeldModifiers held = releaseHeldModifiers(wanted);
    char keys[32];
    XQueryKeymap(display_, keys);
    std::vector<unsigned> pressed;
    for (const auto& [flag, sym] :
         {std::pair{KeyFlags::shift, XK_Shift_L}, std::pair{KeyFlags::control, XK_Control_L},
          std::pair{KeyFlags::option, XK_Alt_L}, std::pair{KeyFlags::command, XK_Super_L}}) {
        const unsigned modifierKey = XKeysymToKeycode(display_, sym);
        if ((event.flags & flag) != 0 && modifierKey != 0 && !keyIsDown(keys, modifierKey)) {
            sendKey(modifierKey, true);
            pressed.push_back(modifierKey);
        }
    }
    sendKey(*keycode, true);
    for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) {
        sendKey(*it, false);
    }
    restoreModifiers(held);
    XSync(display_, False);
    // A server lost part-way shows only once a request has failed.
    checkConnection();
}

X11InputSynthesizer::TypedKey X11InputSynthesizer::resolve(char32_t codePoint,
                                                           std::vector<SpareUse>& newSpares) {
    const KeySym sym = keysymOf(codePoint);
    if (const unsigned keycode = XKeysymToKeycode(display_, sym); keycode != 0) {
        const auto code = static_cast<KeyCode>(keycode);
        if (XkbKeycodeToKeysym(display_, code, 0, 0) == sym) {
            return {keycode, false};
        }
        if (XkbKeycodeToKeysym(display_, code, 0, 1) == sym) {
            return {keycode, true};
        }
    }
    for (const SpareUse& use : mappedSpares_) {
        if (use.sym == sym) {
            batchSpares_.insert(use.keycode);
            return {use.keycode, false};
        }
    }
    for (const SpareUse& use : newSpares) {
        if (use.sym == sym) {
            return {use.keycode, false};
        }
    }
    if (spareKeycodes_.empty()) {
        throw InputSynthesizerError("No spare X key code to type a character the layout lacks");
    }
    // A spare some key of this batch already types through keeps its character until the batch
    // is out; the caller sends the batch before every spare is taken.
    unsigned keycode = spareKeycodes_[nextSpare_++ % spareKeycodes_.size()];
    while (usedInBatch(keycode)) {
        keycode = spareKeycodes_[nextSpare_++ % spareKeycodes_.size()];
    }
    std::erase_if(mappedSpares_, [&](const SpareUse& use) { return use.keycode == keycode; });
    newSpares.push_back({keycode, sym});
    batchSpares_.insert(keycode);
    return {keycode, false};
}

void X11InputSynthesizer::typeKeys(const std::vector<TypedKey>& keys,
                                   std::vector<SpareUse>& newSpares) {
    // Every spare is mapped before the first key goes out: a client reads the mapping when it
    // handles a key, so a mapping changed between two keys could reach it too late.
    for (const SpareUse& use : newSpares) {
        KeySym syms[2] = {use.sym, use.sym};
        XChangeKeyboardMapping(display_, static_cast<int>(use.keycode), 2, syms, 1);
        mappedSpares_.push_back(use);
    }
    newSpares.clear();
    batchSpares_.clear();
    XSync(display_, False);
    for (const TypedKey& key : keys) {
        if (key.shifted) {
            sendKey(shiftKeycode_, true);
        }
        sendKey(key.keycode, true);
        sendKey(key.keycode, false);
        if (key.shifted) {
            sendKey(shiftKeycode_, false);
        }
    }
}

void X11InputSynthesizer::typeText(const std::string& utf8Text) {
    if (const auto bad = firstInvalidUtf8Byte(utf8Text)) {
        throw InputSynthesizerError("The text to type is not valid UTF-8 (byte " +
                                    std::to_string(*bad) + ")");
    }
    std::lock_guard lock(mutex_);
    ensureConnected();
    const HeldModifiers held = releaseHeldModifiers(0);
    std::vector<TypedKey> keys;
    std::vector<SpareUse> newSpares;
    for (char32_t codePoint : codePointsOf(utf8Text)) {
        // Text with more distinct missing characters than there are spares goes in parts.
        if (!spareKeycodes_.empty() && batchSpares_.size() == spareKeycodes_.size()) {
            typeKeys(keys, newSpares);
            keys.clear();
            // The spares are about to carry other characters, and a client reads the mapping
            // only when it handles a key: it gets the grace to handle the batch first. A client
            // slower than that can still read a later batch's mapping for an earlier key.
            std::this_thread::sleep_for(spareGrace);
        }
        keys.push_back(resolve(codePoint, newSpares));
    }
    typeKeys(keys, newSpares);
    restoreModifiers(held);
    XSync(display_, False);
    if (!mappedSpares_.empty()) {
        unmapAt_ = std::chrono::steady_clock::now() + spareGrace;
        restoreWake_.notify_all();
    }
    // A server lost part-way shows only once a request has failed.
    checkConnection();
}

void X11InputSynthesizer::unmapSpares() {
    if (mappedSpares_.empty() || isBroken(display_)) {
        mappedSpares_.clear();
        return;
    }
    KeySym none[2] = {NoSymbol, NoSymbol};
    for (const SpareUse& use : mappedSpares_) {
        XChangeKeyboardMapping(display_, static_cast<int>(use.keycode), 2, none, 1);
    }
    mappedSpares_.clear();
    XSync(display_, False);
}

void X11InputSynthesizer::restoreLoop() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!unmapAt_) {
            restoreWake_.wait(lock);
            continue;
        }
        if (restoreWake_.wait_until(lock, *unmapAt_) == std::cv_status::timeout && unmapAt_ &&
            std::chrono::steady_clock::now() >= *unmapAt_) {
            unmapAt_.reset();
            unmapSpares();
        }
    }
}

void X11InputSynthesizer::postMouseEvent(const MouseEvent& event) {
    std::lock_guard lock(mutex_);
    ensureConnected();
    const unsigned button = event.button == MouseButton::left     ? 1
                            : event.button == MouseButton::middle ? 2
                                                                  : 3;
    // The protocol carries 16-bit coordinates; a point far off any screen goes to the edge.
    const auto coordinate = [](double value) {
        return std::isfinite(value) ? static_cast<int>(std::clamp(value, -32768.0, 32767.0)) : 0;
    };
    XTestFakeMotionEvent(display_, -1, coordinate(event.location.x), coordinate(event.location.y),
                         CurrentTime);
    switch (event.type) {
        case MouseEventType::moved:
        case MouseEventType::dragged:
            break;
        case MouseEventType::buttonDown:
            XTestFakeButtonEvent(display_, button, True, CurrentTime);
            break;
        case MouseEventType::buttonUp:
            XTestFakeButtonEvent(display_, button, False, CurrentTime);
            break;
    }
    XSync(display_, False);
    // A server lost part-way shows only once a request has failed.
    checkConnection();
}

void X11InputSynthesizer::postScrollEvent(const ScrollEvent& event) {
    std::lock_guard lock(mutex_);
    ensureConnected();
    // X scrolls by button clicks, one per line: 4 up, 5 down, 6 left, 7 right.
    const auto click = [this](unsigned button, int64_t times) {
        for (int64_t i = 0; i < times; ++i) {
            XTestFakeButtonEvent(display_, button, True, CurrentTime);
            XTestFakeButtonEvent(display_, button, False, CurrentTime);
        }
    };
    click(event.deltaY > 0 ? 4 : 5, std::abs(int64_t{event.deltaY}));
    click(event.deltaX > 0 ? 6 : 7, std::abs(int64_t{event.deltaX}));
    XSync(display_, False);
    // A server lost part-way shows only once a request has failed.
    checkConnection();
}

Point X11InputSynthesizer::pointerLocation() const {
    std::lock_guard lock(mutex_);
    connectedDisplay();
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, winX = 0, winY = 0;
    unsigned mask = 0;
    XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &winX,
                  &winY, &mask);
    return Point{static_cast<double>(rootX), static_cast<double>(rootY)};
}

std::vector<std::string> X11InputSynthesizer::focusedWindowClass() const {
    std::lock_guard lock(mutex_);
    try {
        connectedDisplay();
    } catch (const InputSynthesizerError&) {
        return {};  // no server to ask: the action that follows says so
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display_, &focus, &revert);
    // The focus may sit on a child of the application's window (or be None or PointerRoot, which
    // name no window); the class is on the top-level window that holds it.
    const Window root = DefaultRootWindow(display_);
    for (int depth = 0; focus != 0 && focus != PointerRoot && focus != root && depth < 32;
         ++depth) {
        if (std::vector<std::string> names = windowClass(display_, focus); !names.empty()) {
            return names;
        }
        Window parentRoot = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display_, focus, &parentRoot, &parent, &children, &count) == 0) {
            break;
        }
        if (children != nullptr) {
            XFree(children);
        }
        focus = parent;
    }
    return {};
}

}  // namespace orvex::x11
