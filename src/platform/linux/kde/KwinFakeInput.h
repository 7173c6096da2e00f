#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/InputSynthesizer.h"

struct wl_display;
struct wl_registry;
struct org_kde_kwin_fake_input;

namespace orvex::kde {

// Input synthesis in a KDE Plasma Wayland session through KWin's fake input protocol
// (org_kde_kwin_fake_input). KWin offers that interface only to programs whose desktop entry lists
// it in X-KDE-Wayland-Interfaces (the package installs such entries for orvexd and orvex); it
// is then KWin's own seat that types and clicks, so shortcuts and the focused window see the
// events as a user's.
//
// Keys go by position: a stroke's key code becomes the evdev code of its key, and modifier flags
// are held down around it. Text is typed key by key with the environment's keyboard layout;
// a character the layout lacks is refused. Safe from any thread.
class KwinFakeInput final : public InputSynthesizer {
  public:
    // Connects to the compositor at `waylandDisplay` (WAYLAND_DISPLAY when empty). Nothing, with
    // the reason in `why`, when there is no compositor or it does not offer fake input to this
    // program.
    static std::shared_ptr<KwinFakeInput> connect(const std::string& waylandDisplay,
                                                  std::string& why);
    ~KwinFakeInput() override;

    void postKeyEvent(const KeyEvent& event) override;
    void typeText(const std::string& utf8Text) override;
    void postMouseEvent(const MouseEvent& event) override;
    void postScrollEvent(const ScrollEvent& event) override;
    Point pointerLocation() const override;
    std::vector<std::string> focusedWindowClass() const override { return {}; }

  private:
    KwinFakeInput() = default;
    // Sends one key's press or release by its X key code; the caller holds the lock.
    void sendKey(unsigned xKeycode, bool pressed);
    // Waits until KWin has taken everything sent; the caller holds the lock.
    void flush();

    mutable std::mutex mutex_;
    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    org_kde_kwin_fake_input* fakeInput_ = nullptr;
    uint32_t version_ = 0;
    // Where the last posted mouse event put the pointer: KWin does not tell clients.
    Point pointer_{};
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

}  // namespace orvex::kde
