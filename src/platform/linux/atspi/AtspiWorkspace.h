#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "platform/Workspace.h"

namespace orvex {

class GlibLoopThread;

// The front application of a Wayland session whose compositor tells programs nothing of other
// programs' windows (GNOME Shell), from the accessibility bus: the toolkits report each window's
// activation and deactivation there, with the process it belongs to. An application is known from
// its first activation on (launched then) until its process is found gone at a later event
// (terminated then); applications that never show an accessible window stay unknown. Opening
// applications and addresses goes through their desktop entries and default handlers; GNOME
// Shell lets no program bring another's window forward or hide it, so activate() and hide()
// answer false.
//
// The events of Workspace fire on the main loop; the listener lives on the GLib thread; queries
// are safe from any thread.
class AtspiWorkspace final : public Workspace, public std::enable_shared_from_this<AtspiWorkspace> {
  public:
    // Nothing, with why in `why`, when the accessibility bus does not answer (libatspi would end
    // the process on its first call then).
    static std::shared_ptr<AtspiWorkspace> connect(RunLoop& loop,
                                                   std::shared_ptr<GlibLoopThread> glibThread,
                                                   std::string& why);
    ~AtspiWorkspace() override;

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<std::string> applicationPath(const std::string& bundleIdentifier) const override;
    void openURL(const std::string& url) override;
    RunningApplication openApplication(const OpenApplicationRequest& request) override;
    bool activate(int32_t) override { return false; }
    bool hide(int32_t) override { return false; }
    bool terminate(int32_t pid, bool force) override;

  private:
    AtspiWorkspace(RunLoop& loop, std::shared_ptr<GlibLoopThread> glibThread);
    // A window of process `pid` was activated or deactivated; main loop.
    void windowChanged(int32_t pid, bool activated);
    struct Listener;
    friend struct Listener;

    RunLoop& loop_;
    std::shared_ptr<GlibLoopThread> glibThread_;
    // Owned by the GLib thread once connected.
    Listener* listener_ = nullptr;
    mutable std::mutex mutex_;
    // In the order they were first seen.
    std::vector<RunningApplication> applications_;
    std::optional<int32_t> front_;
};

}  // namespace orvex
