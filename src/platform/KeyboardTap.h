#pragma once

#include <functional>

#include "platform/KeyEvent.h"

namespace orvex {

// Why the system switched an installed tap off.
enum class TapDisabledReason {
    timeout,    // a callback took too long
    userInput,  // the user's input (secure entry, a permission change) turned it off
};

struct KeyboardTapHandlers {
    // Called on the main loop for every key down, key up and modifier change, before any
    // application sees the event. Returning true swallows the event: no application receives it.
    std::function<bool(const KeyEvent&)> onKeyEvent;
    // Called on the main loop when the system has disabled the tap. Until the consumer calls
    // setEnabled(true), key events go to applications without passing through the tap.
    std::function<void(TapDisabledReason)> onTapDisabled;
};

// A session-wide keyboard filter placed at the head of the event stream, ahead of every
// application and every other tap. Install, remove and enable on the main thread; the permission
// query is safe from any thread.
class KeyboardTap {
  public:
    virtual ~KeyboardTap() = default;

    // Installs the tap (or, when one is installed, replaces its handlers) and enables it. Returns
    // false, installing nothing, when the system refuses: the process may not filter keyboard
    // input, or there is no keyboard session to filter.
    virtual bool install(KeyboardTapHandlers handlers) = 0;
    // Removes the tap and drops its handlers; events already queued for it are not delivered.
    virtual void remove() = 0;
    virtual bool isInstalled() const = 0;

    // Switches an installed tap off and on without removing it; without a tap it does nothing.
    virtual void setEnabled(bool enabled) = 0;
    virtual bool isEnabled() const = 0;

    // Whether the system lets this process filter keyboard events at all.
    virtual bool isInputMonitoringPermitted() const = 0;
};

}  // namespace orvex
