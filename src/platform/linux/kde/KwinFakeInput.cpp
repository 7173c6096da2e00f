/*
 * Types, clicks and scrolls by sending requests on a Wayland connection to KWin. connect() binds
 * the interface, checks its version, introduces the program and loads the keyboard layout. Each
 * post method turns its event into requests while holding mutex_ and ends in flush(), a round trip
 * that also reveals a lost connection. No thread is started: the socket is served only during
 * those round trips, on the calling thread.
 */
#include "platform/linux/kde/KwinFakeInput.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>

#include "base/Utf8.h"
#include "fake-input-client-protocol.h"
#include "platform/linux/wayland/WaylandDisplay.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::kde {
namespace {

// X key codes are evdev codes plus 8.
constexpr unsigned kEvdevOffset = 8;
// The highest fake input version whose requests are used here (keyboard_key came with 4).
constexpr uint32_t kFakeInputVersion = 4;
// A scroll line in wl_pointer axis units.
constexpr double kAxisPerLine = 10.0;

}  // namespace

// The environment's keyboard layout, asked which key and shift level type a character.
struct KwinFakeInput::Layout {
    // The keymap's initialiser reads context, so context must stay declared first. Null names make
    // xkbcommon take the layout from the XKB_DEFAULT_ variables or its built-in defaults. If
    // either step fails, keymap is null and find() finds nothing.
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap =
        context ? xkb_keymap_new_from_names(context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS)
                : nullptr;
    ~Layout() {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }

    struct Typing {
        unsigned keycode;
        bool shifted;
    };
    // Searches the first layout group in key code order, unshifted level before shifted. With a US
    // layout 'A' gives {38, true}, the second level of the key that types 'a'. Characters that
    // need a level beyond Shift, such as AltGr ones, are not found.
    std::optional<Typing> find(char32_t codePoint) const {
        if (keymap == nullptr) {
            return std::nullopt;
        }
        xkb_keysym_t wanted = xkb_utf32_to_keysym(codePoint);
        // Line ends of either kind are typed with Return and tabs with Tab, whatever keysym the
        // general conversion gives for them.
        if (codePoint == U'\n' || codePoint == U'\r') {
            wanted = XKB_KEY_Return;
        } else if (codePoint == U'\t') {
            wanted = XKB_KEY_Tab;
        }
        for (xkb_keycode_t code = xkb_keymap_min_keycode(keymap);
             code <= xkb_keymap_max_keycode(keymap); ++code) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* symbols = nullptr;
                const int count =
                    xkb_keymap_key_get_syms_by_level(keymap, code, 0, level, &symbols);
                // A level that produces several symbols at once is passed over, since pressing it
                // would type more than the wanted character.
                if (count == 1 && symbols[0] == wanted) {
                    return Typing{code, level == 1};
                }
            }
        }
        return std::nullopt;
    }
};

std::shared_ptr<KwinFakeInput> KwinFakeInput::connect(const std::string& waylandDisplay,
                                                      std::string& why) {
    auto input = std::shared_ptr<KwinFakeInput>(new KwinFakeInput());
    input->display_ = wayland::connectWaylandDisplay(waylandDisplay, why);
    if (input->display_ == nullptr) {
        return nullptr;
    }
    static const wl_registry_listener listener = {
        .global =
            [](void* data, wl_registry* registry, uint32_t name, const char* interface,
               uint32_t version) {
                auto* self = static_cast<KwinFakeInput*>(data);
                if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 &&
                    self->fakeInput_ == nullptr) {
                    // The version bound is kept because it decides which requests may be sent; it
                    // is never above what KWin advertised.
                    self->version_ = std::min(version, kFakeInputVersion);
                    self->fakeInput_ = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(
                        registry, name, &org_kde_kwin_fake_input_interface, self->version_));
                }
            },
        .global_remove = [](void*, wl_registry*, uint32_t) {},
    };
    input->registry_ = wl_display_get_registry(input->display_);
    wl_registry_add_listener(input->registry_, &listener, input.get());
    wl_display_roundtrip(input->display_);
    if (input->fakeInput_ == nullptr) {
        why =
            "KWin offers fake input only to programs whose desktop entry lists "
            "org_kde_kwin_fake_input in X-KDE-Wayland-Interfaces";
        return nullptr;
    }
    // Sending keyboard_key on an older binding would be a protocol error that ends the connection,
    // so such a KWin is turned down here.
    if (input->version_ < kFakeInputVersion) {
        why = "KWin's fake input is too old to type keys (version " +
              std::to_string(input->version_) + ")";
        return nullptr;
    }
    org_kde_kwin_fake_input_authenticate(input->fakeInput_, "Orvex",
                                         "types and clicks for your shortcuts");
    input->layout_ = std::make_unique<Layout>();
    // flush() expects its caller to hold the lock, even though nobody else has the object yet.
    std::lock_guard lock(input->mutex_);
    input->flush();
    return input;
}

// Serves failed connections too, so any pointer may still be null. Proxies go before the display,
// which they depend on.
KwinFakeInput::~KwinFakeInput() {
    if (fakeInput_ != nullptr) {
        org_kde_kwin_fake_input_destroy(fakeInput_);
    }
    if (registry_ != nullptr) {
        wl_registry_destroy(registry_);
    }
    if (display_ != nullptr) {
        wl_display_disconnect(display_);
    }
}

void KwinFakeInput::sendKey(unsigned xKeycode, bool pressed) {
    // The subtraction is unsigned, so xKeycode must be at least 8: X key code 38 is sent as evdev
    // code 30.
    org_kde_kwin_fake_input_keyboard_key(fakeInput_, xKeycode - kEvdevOffset, pressed ? 1 : 0);
}

void KwinFakeInput::flush() {
    // A round trip sends the buffered requests and waits for an answer to one placed after them,
    // so KWin has processed them by the time it returns.
    if (wl_display_roundtrip(display_) < 0) {
        throw InputSynthesizerError("the connection to KWin was lost");
    }
}

void KwinFakeInput::postKeyEvent(const KeyEvent& event) {
    const std::vector<x11::KeyStep> steps = x11::keyStepsOf(event);
    // One lock spans the whole sequence, so keys from another thread cannot slip in between a
    // modifier's press and its release.
    std::lock_guard lock(mutex_);
    for (const x11::KeyStep& step : steps) {
        sendKey(step.xKeycode, step.pressed);
    }
    flush();
}

void KwinFakeInput::typeText(const std::string& utf8Text) {
    // The whole text is looked up before the first key is sent. A bad byte or an untypable
    // character at the end therefore throws with nothing typed, not with half the text in the
    // window.
    std::vector<Layout::Typing> keys;
    for (size_t index = 0; index < utf8Text.size();) {
        const auto sequence = decodeUtf8At(utf8Text, index);
        if (!sequence) {
            throw InputSynthesizerError("the text is not valid UTF-8");
        }
        const auto typing = layout_->find(sequence->codePoint);
        if (!typing) {
            throw InputSynthesizerError(
                "the keyboard layout has no key for a character of the "
                "text; KWin's fake input types keys only");
        }
        keys.push_back(*typing);
        index += sequence->length;
    }
    // Dereferenced without a test, so the key code table must contain Shift.
    const unsigned shift = *x11::xKeycodeOf(KeyCodes::shift);
    std::lock_guard lock(mutex_);
    for (const Layout::Typing& key : keys) {
        // Shift is held per character: "AB" sends Shift down, A down, A up, Shift up, and the same
        // again for B, eight events in all.
        if (key.shifted) {
            sendKey(shift, true);
        }
        sendKey(key.keycode, true);
        sendKey(key.keycode, false);
        if (key.shifted) {
            sendKey(shift, false);
        }
    }
    flush();
}

void KwinFakeInput::postMouseEvent(const MouseEvent& event) {
    std::lock_guard lock(mutex_);
    // The motion goes first so that a button request lands at the event's position. Event types
    // other than button down and up only move the pointer.
    org_kde_kwin_fake_input_pointer_motion_absolute(
        fakeInput_, wl_fixed_from_double(event.location.x), wl_fixed_from_double(event.location.y));
    pointer_ = event.location;
    if (event.type == MouseEventType::buttonDown || event.type == MouseEventType::buttonUp) {
        org_kde_kwin_fake_input_button(fakeInput_, x11::evdevButtonOf(event.button),
                                       event.type == MouseEventType::buttonDown ? 1 : 0);
    }
    flush();
}

void KwinFakeInput::postScrollEvent(const ScrollEvent& event) {
    std::lock_guard lock(mutex_);
    // Wayland's axes grow downwards and rightwards.
    if (event.deltaY != 0) {
        // A deltaY of 3 becomes -30.0 on the vertical axis, which scrolls up. A zero delta sends
        // no request for its axis.
        org_kde_kwin_fake_input_axis(fakeInput_, WL_POINTER_AXIS_VERTICAL_SCROLL,
                                     wl_fixed_from_double(-event.deltaY * kAxisPerLine));
    }
    if (event.deltaX != 0) {
        org_kde_kwin_fake_input_axis(fakeInput_, WL_POINTER_AXIS_HORIZONTAL_SCROLL,
                                     wl_fixed_from_double(-event.deltaX * kAxisPerLine));
    }
    flush();
}

Point KwinFakeInput::pointerLocation() const {
    std::lock_guard lock(mutex_);
    // Before the first mouse event this is the default Point, not the real position.
    return pointer_;
}

}  // namespace orvex::kde
