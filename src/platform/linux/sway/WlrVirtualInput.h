#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/InputSynthesizer.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/sway/SwayRequests.h"
#include "platform/linux/sway/VirtualKeymap.h"

namespace orvex::sway {

// Keys, text, clicks and scrolling in a wlroots session (sway), through one virtual keyboard
// (zwp_virtual_keyboard_v1) and one virtual pointer (zwlr_virtual_pointer_v1). Both are made
// once and kept: a keyboard made anew loses its first key in some clients. The keyboard's keymap
// (VirtualKeymap) gets a key for each symbol it types, so text needs no layout; keys the engine
// names by position are typed as the symbol they have in the environment's layout. sway's IPC
// tells the outputs that absolute pointer positions span and the focused window.
//
// Safe from any thread: requests take turns on the one Wayland connection, and each waits until
// the compositor has taken it. When the compositor goes away, the next request connects anew.
class WlrVirtualInput final : public InputSynthesizer {
  public:
    // Nothing, with why, when no compositor answers at `display` (empty: $WAYLAND_DISPLAY) or it
    // offers no virtual keyboard or pointer.
    static std::shared_ptr<WlrVirtualInput> connect(const std::string& display,
                                                    const std::string& swaySocket,
                                                    std::string& why);
    ~WlrVirtualInput() override;

    void postKeyEvent(const KeyEvent& event) override;
    void typeText(const std::string& utf8Text) override;
    void postMouseEvent(const MouseEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    // Where this program last put the pointer: sway does not tell where a user moved it.
    Point pointerLocation() const override;
    std::vector<std::string> focusedWindowClass() const override;

  private:
    struct Session;
    WlrVirtualInput(std::string display, const std::string& swaySocket);
    // The session, connected anew when the last one broke; throws InputSynthesizerError.
    Session& session();
    // Presses or releases the key of `keysym` with the modifier mask `modifiers`.
    void sendKey(Session& session, uint32_t keysym, uint32_t modifiers, bool down);
    void sendKeymap(Session& session);
    // Waits until the compositor has taken every request; throws when it went away.
    void settle(Session& session);
    void movePointer(Session& session, const Point& location);
    uint32_t now() const;

    std::string display_;
    mutable SwayRequests requests_;
    SwayKeymap layout_;
    mutable std::mutex mutex_;
    std::unique_ptr<Session> session_;
    VirtualKeymap keymap_;
    // When keys sent to the keyboard reach clients.
    std::chrono::steady_clock::time_point keyboardReadyAt_;
    Point pointer_;
};

}  // namespace orvex::sway
