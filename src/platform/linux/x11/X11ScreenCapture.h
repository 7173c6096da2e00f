#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "platform/ScreenCapture.h"
#include "platform/linux/x11/X11Connection.h"

namespace orvex::x11 {

// Pixels of an X session, read from the root window: through a shared-memory segment (XShm) when
// the server offers it, which saves copying a whole screen through the socket, else with a plain
// GetImage. X grants every client its screen, so capturing needs no permission here. One
// connection of its own, used under a lock and opened again after the server went away. Safe from
// any thread.
class X11ScreenCapture final : public ScreenCapture {
  public:
    // Nothing when no X server answers at `displayName` (nullptr names $DISPLAY).
    static std::shared_ptr<X11ScreenCapture> connect(const char* displayName);
    ~X11ScreenCapture() override;

    bool isPermitted() const override { return true; }
    bool requestPermission() override { return true; }
    CapturedImage captureMainScreen() override;
    CapturedImage captureRegion(const Rect& region) override;
    // The window with its decorations, as the window list frames it. Where another window covers
    // it, the capture shows what covers it: without a compositing manager the server keeps no
    // pixels of covered windows.
    CapturedImage captureWindow(uint32_t windowId) override;

    bool usesSharedMemory() const;

  private:
    struct SharedSegment;
    X11ScreenCapture(std::string displayName, DisplayPtr display);
    _XDisplay* session();
    // The root window's pixels inside `region` (root pixels); black where the root does not reach.
    CapturedImage grab(_XDisplay* display, long x, long y, long width, long height);
    bool grabShared(_XDisplay* display, long x, long y, long width, long height,
                    CapturedImage& image, long left, long top);

    std::string displayName_;
    mutable std::mutex mutex_;
    DisplayPtr display_;
    std::unique_ptr<SharedSegment> segment_;
    bool sharedMemory_ = false;
};

}  // namespace orvex::x11
