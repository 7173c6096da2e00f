#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/PipedProcess.h"
#include "support/XvfbServer.h"

namespace orvex::testing {

// A desktop of the test's own: Xvfb, the openbox window manager on it and, on request, a session
// bus (whose accessibility bus starts on demand). The test process's DISPLAY and
// DBUS_SESSION_BUS_ADDRESS point at them while the object lives, so libraries that read the
// environment (GTK, libatspi, sd-bus) find them. Each test runs in its own process under ctest,
// so no two sessions share an environment.
class DesktopSession {
  public:
    // What the session needs that is not installed, or nothing.
    static std::optional<std::string> missingTool(bool withBus);

    explicit DesktopSession(bool withBus);
    ~DesktopSession();

    const std::string& display() const { return xvfb_->display(); }

    // Runs a shell command against this desktop (xdotool, xprop) and returns its output.
    std::string run(const std::string& command) const;

    // Starts the GTK test application and waits until its window is on screen; `extraButtons`
    // more buttons make its tree as large as a benchmark needs.
    std::unique_ptr<PipedProcess> startTestApp(const std::string& title = "Orvex Test App",
                                               int extraButtons = 0) const;

  private:
    std::unique_ptr<XvfbServer> xvfb_;
    std::unique_ptr<PipedProcess> windowManager_;
    std::unique_ptr<PipedProcess> bus_;
};

// Reads the test application's output until a line equal to `line` comes (true) or the output
// ends or the bound passes (false).
bool waitForLine(PipedProcess& app, const std::string& line);

}  // namespace orvex::testing
