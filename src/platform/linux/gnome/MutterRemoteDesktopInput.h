#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSynthesizer.h"

struct sd_bus;

namespace orvex::gnome {

// Input synthesis in a GNOME Wayland session through Mutter's own remote desktop service on the
// session bus (org.gnome.Mutter.RemoteDesktop): a session of it types and clicks with Mutter's
// virtual devices, which shortcuts and the focused window take as a user's. Mutter answers its
// own session bus without asking the user (GNOME's RemoteDesktop portal, which asks, is built on
// it); the interface is Mutter's private one, unchanged from GNOME 3.28 to 47 in what is used
// here, and a future GNOME may restrict it to the portal.
//
// Keys go by position (the evdev code of a stroke's key, its modifiers held around it); text by
// key symbol, Mutter finding the key and level in its own keymap. The pointer moves relatively
// (absolute motion needs a screen-cast stream, which needs PipeWire): to the screen's top-left
// corner first, then to the point. Safe from any thread.
class MutterRemoteDesktopInput final : public InputSynthesizer {
  public:
    // Nothing, with why in `why`, when no session bus answers or Mutter's remote desktop service
    // refuses a session.
    static std::shared_ptr<MutterRemoteDesktopInput> connect(std::string& why);
    ~MutterRemoteDesktopInput() override;

    void postKeyEvent(const KeyEvent& event) override;
    void typeText(const std::string& utf8Text) override;
    void postMouseEvent(const MouseEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    Point pointerLocation() const override;
    std::vector<std::string> focusedWindowClass() const override { return {}; }

  private:
    MutterRemoteDesktopInput() = default;
    // Calls a method of the session with the arguments sd-bus's `types` names; the caller holds
    // the lock. Throws when Mutter refuses or the session is gone.
    template <typename... Arguments>
    void call(const char* method, const char* types, Arguments... arguments);
    void sendKeycode(unsigned evdevCode, bool pressed);

    mutable std::mutex mutex_;
    sd_bus* bus_ = nullptr;
    std::string sessionPath_;
    // Where the last posted mouse event put the pointer; nothing before the first.
    std::optional<Point> pointer_;
};

}  // namespace orvex::gnome
