#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "platform/ScreenCapture.h"

struct sd_bus;

namespace orvex::gnome {

// Screen capture through the desktop's Screenshot portal (org.freedesktop.portal.Screenshot on
// the session bus), the one door GNOME Shell opens to other programs' captures. The portal may ask
// the user first (portals that keep a screenshot permission remember the answer), writes the whole
// screen to a PNG file and names it in its response; this object reads the file, removes it and
// cuts the region asked for. A denied or cancelled request is a permission error that says so.
// Single windows cannot be captured this way. Safe from any thread; a capture blocks its caller
// until the portal answers (while its dialog waits for the user, up to `answerBound`).
class PortalScreenshot final : public ScreenCapture {
  public:
    // Nothing, with why in `why`, when the session bus does not answer or no portal owns its name
    // there.
    static std::shared_ptr<PortalScreenshot> connect(
        std::string& why, std::chrono::milliseconds answerBound = std::chrono::minutes(2));
    ~PortalScreenshot() override;

    // The portal asks the user itself, on the first capture.
    bool isPermitted() const override { return true; }
    bool requestPermission() override { return true; }
    CapturedImage captureMainScreen() override;
    CapturedImage captureRegion(const Rect& region) override;
    CapturedImage captureWindow(uint32_t windowId) override;

  private:
    explicit PortalScreenshot(std::chrono::milliseconds answerBound) : answerBound_(answerBound) {}

    std::chrono::milliseconds answerBound_;
    std::mutex mutex_;
    sd_bus* bus_ = nullptr;
    unsigned requests_ = 0;
};

}  // namespace orvex::gnome
