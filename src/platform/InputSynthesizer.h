#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Geometry.h"
#include "platform/KeyEvent.h"

namespace orvex {

// An event could not be created or posted (no input session, the system refused it).
class InputSynthesizerError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class MouseButton { left, right, middle };

enum class MouseEventType { moved, buttonDown, buttonUp, dragged };

struct MouseEvent {
    MouseEventType type = MouseEventType::moved;
    Point location{};
    MouseButton button = MouseButton::left;
    // 1 for a single click, 2 for the second click of a double-click, and so on.
    int clickState = 1;
    bool operator==(const MouseEvent&) const = default;
};

struct ScrollEvent {
    // Lines; positive deltaY scrolls up, positive deltaX scrolls left.
    int32_t deltaY = 0;
    int32_t deltaX = 0;
    bool operator==(const ScrollEvent&) const = default;
};

const char* toString(MouseButton button);
const char* toString(MouseEventType type);
std::string describe(const MouseEvent& event);

// Posts keyboard, mouse and scroll events into the session as if a user made them. Posted events
// travel the whole event stream, keyboard taps included. Without the permission to control the
// computer the system drops them silently, as it does everywhere. Safe from any thread; timing
// between events is the caller's.
class InputSynthesizer {
  public:
    virtual ~InputSynthesizer() = default;

    // A key down or key up (the event's type says which) carrying the given modifier flags.
    virtual void postKeyEvent(const KeyEvent& event) = 0;
    // Types text at the keyboard focus, characters the keyboard layout lacks included.
    virtual void typeText(const std::string& utf8Text) = 0;
    virtual void postMouseEvent(const MouseEvent& event) = 0;
    virtual void postScrollEvent(const ScrollEvent& event) = 0;
    // Where the pointer is now.
    virtual Point pointerLocation() const = 0;
    // The class names of the window that has the keyboard focus (on X11 its WM_CLASS: instance,
    // then class), so that text goes in the way that window takes it; empty when no window has
    // the focus or the desktop does not say.
    virtual std::vector<std::string> focusedWindowClass() const = 0;

    // Why events cannot be posted at all (no display, no input extension), so that a caller can
    // say so before it starts; nothing while they can.
    virtual std::optional<std::string> unavailableReason() const { return std::nullopt; }

    // A key down followed by its key up.
    void pressKey(int64_t keyCode, uint64_t flags) {
        postKeyEvent({KeyEventType::keyDown, keyCode, flags, false, true});
        postKeyEvent({KeyEventType::keyUp, keyCode, flags, false, true});
    }
};

}  // namespace orvex
