#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/ScreenCapture.h"

struct sd_bus;
struct sd_bus_message;

namespace orvex::kde {

// Screen capture in a KDE Plasma Wayland session through KWin's org.kde.KWin.ScreenShot2. KWin
// answers only programs whose desktop entry lists that interface in
// X-KDE-DBUS-Restricted-Interfaces (the package's entries for orvexd and orvex do); anyone else
// gets a refusal that names what to allow. KWin writes the raw pixels into a pipe this object
// reads. Safe from any thread; each capture blocks its caller while KWin renders.
class KwinScreenShot final : public ScreenCapture {
  public:
    // The KWin window handle (its UUID) of one of the engine's window ids; nothing when unknown.
    using WindowHandles = std::function<std::optional<std::string>(uint32_t windowId)>;

    // Nothing, with the reason in `why`, when the session bus or KWin's screenshot service does
    // not answer.
    static std::shared_ptr<KwinScreenShot> connect(WindowHandles handles, std::string& why);
    ~KwinScreenShot() override;

    bool isPermitted() const override;
    bool requestPermission() override { return isPermitted(); }
    CapturedImage captureMainScreen() override;
    CapturedImage captureRegion(const Rect& region) override;
    CapturedImage captureWindow(uint32_t windowId) override;

    // What KWin said when it refused this program, or nothing while it captures.
    std::optional<std::string> refusal() const;

  private:
    explicit KwinScreenShot(WindowHandles handles) : handles_(std::move(handles)) {}
    // Calls `method` with its leading arguments written by `append`, the options and a pipe; the
    // image KWin wrote.
    CapturedImage capture(const char* method, const std::function<int(sd_bus_message*)>& append);

    WindowHandles handles_;
    mutable std::mutex mutex_;
    sd_bus* bus_ = nullptr;
    // Set by the first refusal: KWin checks the program, which does not change while it runs.
    std::optional<std::string> refusal_;
};

}  // namespace orvex::kde
