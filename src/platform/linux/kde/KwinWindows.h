#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex {
class BusConnection;
}

namespace orvex::kde {

// Windows, applications and the front application of a KDE Plasma Wayland session, from KWin
// itself. Wayland gives no program the other programs' windows, so a KWin script, loaded over
// D-Bus (org.kde.KWin /Scripting), reports every normal window and dialog (class, title, pid,
// frame, minimised), their additions and removals and each activation back to this object on the
// session bus. Actions (activate, move, resize, minimise, close) are small scripts of their own,
// loaded, run and unloaded the same way. The scripts live in a folder of the runtime folder,
// which only the user can enter.
//
// An application is the set of windows of one process; it launches with its first window and
// terminates with its last. Windows are listed in the order they were last active, the active
// one first.
//
// The events of Workspace fire on the main loop; everything else is safe from any thread.
class KwinWindows final : public Workspace,
                          public WindowServer,
                          public std::enable_shared_from_this<KwinWindows> {
  public:
    // Loads the reporting script; nothing, with the reason in `why`, when KWin's scripting does
    // not answer on the session bus or refuses the script.
    static std::shared_ptr<KwinWindows> connect(RunLoop& loop, std::string& why);
    ~KwinWindows() override;

    // Workspace.
    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<std::string> applicationPath(const std::string& bundleIdentifier) const override;
    void openURL(const std::string& url) override;
    RunningApplication openApplication(const OpenApplicationRequest& request) override;
    bool activate(int32_t pid) override;
    bool hide(int32_t pid) override;
    bool terminate(int32_t pid, bool force) override;

    // WindowServer.
    std::vector<WindowInfo> windows(bool onScreenOnly) const override;
    std::optional<WindowInfo> window(WindowId id) const override;
    void setFrame(WindowId id, const Rect& frame) override;
    void raise(WindowId id) override;
    void minimize(WindowId id) override;
    std::vector<ScreenInfo> screens() const override;

    // Asks KWin to close the window, as its close button does.
    void close(WindowId id);
    // KWin's handle of the window (its UUID), for KWin's other services; nothing when unknown.
    std::optional<std::string> kwinHandleOf(WindowId id) const;

  private:
    struct Window {
        std::string uuid;
        WindowId id = 0;
        std::string windowClass;
        std::string title;
        int32_t pid = 0;
        Rect frame{};
        bool minimized = false;
    };
    explicit KwinWindows(RunLoop& loop);
    bool open(std::string& why);
    // One report of the script: "added", "changed", "removed", "activated" or "screen".
    void report(const std::vector<std::string>& fields);
    // Runs a one-off script on the window with `uuid`; `body` uses the variable `w`.
    void runOnWindow(const std::string& uuid, const std::string& body);
    // Writes, loads and starts a script; the name it was loaded under.
    std::string runScript(const std::string& name, const std::string& source, std::string& why);
    void unloadScript(const std::string& name);
    std::string uuidOf(WindowId id) const;
    std::vector<RunningApplication> applicationsLocked() const;
    static WindowInfo infoOf(const Window& window);
    friend struct KwinWindowsCalls;

    RunLoop& loop_;
    std::unique_ptr<BusConnection> bus_;
    std::filesystem::path scriptFolder_;
    std::string reporterName_;
    std::string lastActionName_;
    unsigned actions_ = 0;

    mutable std::mutex mutex_;
    // In the order they were last active, the active one first.
    std::vector<Window> windows_;
    std::optional<std::string> activeUuid_;
    WindowId nextId_ = 1;
    std::optional<Rect> screen_;
    std::vector<RunningApplication> published_;
};

}  // namespace orvex::kde
