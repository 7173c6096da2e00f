#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/PipedProcess.h"

namespace orvex::testing {

// A headless Mutter of the test's own (`mutter --headless --virtual-monitor 1280x800`, Wayland
// only, no XWayland), GNOME's compositor without the shell, with a session bus of its own on which
// Mutter serves its remote desktop, screen cast and display configuration services. Runs as the
// test's user (Mutter accepts root). Everything ends, and the runtime folder goes, with the
// object.
class MutterSession {
  public:
    // What the session needs that is not installed ("mutter", "dbus-daemon"), or nothing.
    static std::optional<std::string> missingTool();

    MutterSession();
    ~MutterSession();
    MutterSession(const MutterSession&) = delete;
    MutterSession& operator=(const MutterSession&) = delete;

    const std::string& busAddress() const { return busAddress_; }
    // The variables a program of this session has: its bus, runtime folder and Wayland display,
    // and GTK told to use Wayland.
    std::map<std::string, std::string> environment() const;
    // Starts a program of the session with its variables and `variables` over them.
    std::unique_ptr<PipedProcess> startClient(
        const std::vector<std::string>& command,
        const std::map<std::string, std::string>& variables = {}) const;

  private:
    std::filesystem::path runtimeFolder_;
    std::string busAddress_;
    std::string waylandDisplay_ = "wayland-orvex-mutter";
    std::unique_ptr<PipedProcess> bus_;
    std::unique_ptr<PipedProcess> mutter_;
};

}  // namespace orvex::testing
