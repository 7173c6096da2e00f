#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ScreenCapture.h"
#include "platform/linux/sway/SwayRequests.h"

namespace orvex::sway {

// Screen pixels of a wlroots session (sway) through wlr-screencopy: the compositor copies an
// output, or a region of it, into a shared-memory buffer of this process. sway's IPC tells where
// the outputs and windows are. The first output the compositor announces is the one captured;
// the parts of a region outside it are black. A window is captured as the region it covers, with
// what floats above it.
//
// Safe from any thread: each capture makes its own connection and waits for it at most 4 s.
class WlrScreenCapture final : public ScreenCapture {
  public:
    // Nothing, with why, when no compositor answers at `display` (empty: $WAYLAND_DISPLAY) or it
    // offers no screen copy.
    static std::shared_ptr<WlrScreenCapture> connect(const std::string& display,
                                                     const std::string& swaySocket,
                                                     std::string& why);
    WlrScreenCapture(std::string display, const std::string& swaySocket);

    bool isPermitted() const override { return true; }
    bool requestPermission() override { return true; }
    CapturedImage captureMainScreen() override;
    CapturedImage captureRegion(const Rect& region) override;
    CapturedImage captureWindow(uint32_t windowId) override;

  private:
    // The first output's pixels, all of them or those of `region` in its own coordinates.
    CapturedImage captureOutput(const std::optional<Rect>& region);
    // Where the first output is in the global space.
    Rect outputFrame();

    std::string display_;
    SwayRequests requests_;
    std::mutex mutex_;
};

}  // namespace orvex::sway
