/*
 * Opens a small focused window and records the key events it receives. The constructor sets up
 * window and focus, then hands the X connection to a thread that turns events into Key records and
 * appends them under the mutex. Readers copy the records, or wait on the condition variable until
 * a predicate over them holds. A byte in the pipe ends the thread, and only after the join does
 * the destructor close the connection.
 */
#include "platform/x11/X11KeyRecorder.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>

namespace orvex::testing {
namespace {

// Encodes one code point, with the lead byte telling the length: U+2603 lies below 0x10000 and
// becomes E2 98 83.
std::string utf8(char32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

std::string textOf(KeySym sym) {
    if (sym == XK_Return) {
        return "\n";
    }
    if (sym == XK_Tab) {
        return "\t";
    }
    // In these two ranges a keysym equals its Latin-1 code point; the gap between them holds
    // control codes.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) {
        return utf8(static_cast<char32_t>(sym));
    }
    // Other Unicode characters have keysyms of 0x01000000 plus the code point, so 0x01002603 gives
    // U+2603.
    if ((sym & 0xFF000000) == 0x01000000) {
        return utf8(static_cast<char32_t>(sym & 0x00FFFFFF));
    }
    return "";
}

}  // namespace

X11KeyRecorder::X11KeyRecorder(const std::string& display) {
    display_ = XOpenDisplay(display.c_str());
    if (display_ == nullptr) {
        throw std::runtime_error("the key recorder cannot open " + display);
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 10, 10, 200, 100, 0, 0, 0);
    XSelectInput(display_, window_, KeyPressMask | KeyReleaseMask | StructureNotifyMask);
    XMapRaised(display_, window_);
    // Setting the focus to a window that is not yet viewable is an X error, so the mapping is
    // awaited first.
    for (XEvent event;;) {
        XNextEvent(display_, &event);
        if (event.type == MapNotify) {
            break;
        }
    }
    XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    // The server has applied the focus when this returns, so keys another client sends afterwards
    // arrive here.
    XSync(display_, False);
    if (::pipe(wakeFds_) != 0) {
        throw std::runtime_error("cannot create a pipe");
    }
    // Started last: from here the connection belongs to the thread until the destructor has joined
    // it.
    thread_ = std::thread([this] { run(); });
}

X11KeyRecorder::~X11KeyRecorder() {
    // The value does not matter; any byte makes the pipe readable and wakes the poll.
    const char stop = 0;
    (void)!::write(wakeFds_[1], &stop, 1);
    thread_.join();
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    XCloseDisplay(display_);
}

void X11KeyRecorder::run() {
    for (;;) {
        // Xlib may already have read events into its own queue, where poll() cannot see them, so
        // the queue is emptied before each wait.
        while (XPending(display_) > 0) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == MappingNotify) {
                // Typing can remap key codes on the fly. Without the refresh, Xlib would look up
                // the next key in its old cached mapping.
                XRefreshKeyboardMapping(&event.xmapping);
                continue;
            }
            if (event.type != KeyPress && event.type != KeyRelease) {
                continue;
            }
            Key key;
            key.press = event.type == KeyPress;
            key.keycode = event.xkey.keycode;
            key.state = event.xkey.state;
            char buffer[16];
            KeySym sym = NoSymbol;
            // Only the keysym is used, since the buffer holds Latin-1 and could not carry other
            // characters.
            XLookupString(&event.xkey, buffer, sizeof buffer, &sym, nullptr);
            // Control- and Alt-letters type nothing in an application, so they record no text.
            if (key.press && (key.state & (ControlMask | Mod1Mask | Mod4Mask)) == 0) {
                key.text = textOf(sym);
            }
            std::lock_guard lock(mutex_);
            keys_.push_back(key);
            changed_.notify_all();
        }
        pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // A stop byte, a failed poll or a server that went away ends the thread; what it recorded
        // stays readable.
        if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN) != 0 ||
            (fds[0].revents & (POLLHUP | POLLERR)) != 0) {
            return;
        }
    }
}

std::vector<X11KeyRecorder::Key> X11KeyRecorder::keys() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

std::string X11KeyRecorder::text() const {
    std::string out;
    for (const Key& key : keys()) {
        out += key.text;
    }
    return out;
}

bool X11KeyRecorder::waitUntil(const std::function<bool(const std::vector<Key>&)>& done,
                               std::chrono::milliseconds bound) const {
    std::unique_lock lock(mutex_);
    // The predicate is tried at once, so keys recorded earlier count. It runs with the mutex held
    // and must not call keys() or text(), which take the same mutex.
    return changed_.wait_for(lock, bound, [&] { return done(keys_); });
}

bool X11KeyRecorder::waitForText(const std::string& expected,
                                 std::chrono::milliseconds bound) const {
    return waitUntil(
        [&](const std::vector<Key>& keys) {
            std::string out;
            for (const Key& key : keys) {
                out += key.text;
            }
            // Compares everything recorded since construction, so a second wait must include the
            // text of the first.
            return out == expected;
        },
        bound);
}

bool anyModifierDown(Display* display) {
    char keys[32];
    XQueryKeymap(display, keys);
    for (KeySym sym : {XK_Shift_L, XK_Control_L, XK_Alt_L, XK_Super_L}) {
        const unsigned code = XKeysymToKeycode(display, sym);
        // The keymap has one bit per keycode: code 50 is bit 2 of byte 6. A symbol without a key
        // gives code 0, below the valid keycodes, and reads as up.
        if ((keys[code / 8] & (1 << (code % 8))) != 0) {
            return true;
        }
    }
    return false;
}

}  // namespace orvex::testing
