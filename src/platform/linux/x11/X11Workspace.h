#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "base/Clock.h"
#include "base/DescriptorWatch.h"
#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "platform/Workspace.h"
#include "platform/linux/gio/DesktopEntryMatch.h"
#include "platform/linux/x11/ApplicationSnapshot.h"
#include "platform/linux/x11/X11Connection.h"
#include "platform/linux/x11/X11WindowProperties.h"

union _XEvent;

namespace orvex::x11 {

class X11EventThread;

// The running applications of an X session with an EWMH window manager. An application is a
// process that owns top-level windows (_NET_CLIENT_LIST; the pid from _NET_WM_PID, else XRes), or
// one this workspace launched; the front one owns _NET_ACTIVE_WINDOW. Both lists are watched
// through PropertyNotify on the root window, on an X thread of its own (X11EventThread); when the
// server goes away the workspace says so once and connects again on a retry timer of the loop; each
// application's process end comes from a pidfd watched by the run loop, or, where the kernel
// refuses one, from its last window leaving the list. Names and identifiers come from the
// desktop entries (GIO). Notifications are posted to the run loop in the order the desktop
// produced them. Queries read a copy kept under a lock; requests run on the X thread. Safe from
// any thread.
class X11Workspace final : public Workspace, public std::enable_shared_from_this<X11Workspace> {
  public:
    static constexpr Duration defaultRetryInterval = std::chrono::seconds(5);

    // Nothing when no X server answers at `displayName` (nullptr names $DISPLAY).
    static std::shared_ptr<X11Workspace> connect(const char* displayName, RunLoop& loop,
                                                 Duration retryInterval = defaultRetryInterval);
    ~X11Workspace() override;

    std::vector<RunningApplication> runningApplications() const override;
    std::optional<RunningApplication> frontmostApplication() const override;
    std::optional<std::string> applicationPath(const std::string& bundleIdentifier) const override;

    void openURL(const std::string& url) override;
    RunningApplication openApplication(const OpenApplicationRequest& request) override;
    bool activate(int32_t pid) override;
    bool hide(int32_t pid) override;
    bool terminate(int32_t pid, bool force) override;

    // The name the application with this process goes by, for the window list's owners.
    std::optional<std::string> applicationName(int32_t pid) const;

  private:
    struct Tracked {
        RunningApplication application;
        std::vector<XWindowId> windows;
        int pidfd = -1;
        WatchHandle watch;
        bool exited = false;
        // Launched here and still without a window: brought forward once its first one maps.
        bool activateOnFirstWindow = false;
        // Its process and window classes have been added to what its entry said.
        bool windowSeen = false;
    };
    struct WindowFacts {
        int32_t pid = 0;
        std::vector<std::string> classes;
    };

    X11Workspace(std::string displayName, RunLoop& loop, Duration retryInterval);
    // Starts an X thread on `display` and reads the session from it.
    void begin(DisplayPtr display);
    // The X thread while the server answers; throws unavailable once it went away.
    std::shared_ptr<X11EventThread> session() const;
    void postToSession(std::function<void()> task);
    // Main loop only: tries the server again, and again after the retry interval until it answers.
    void scheduleReconnect();
    void reconnect();
    // X thread only, from here on.
    void start();
    void handleEvent(_XEvent& event);
    void refresh();
    void track(int32_t pid, RunningApplication application);
    void watchExit(Tracked& tracked);
    void processExited(int32_t pid);
    RunningApplication identify(int32_t pid, const WindowFacts& facts) const;
    // Adds the program the window's process runs and the window's classes to what is known.
    static void learnFromWindow(RunningApplication& application, const WindowFacts& facts);
    // The application's windows, the top of the stack first.
    std::vector<XWindowId> windowsOf(int32_t pid) const;
    bool activateOnThread(int32_t pid);

    std::string displayName_;
    RunLoop& loop_;
    Duration retryInterval_;
    Logger logger_{"Workspace"};
    // The connection the X thread uses; set while no X thread runs.
    _XDisplay* display_ = nullptr;
    std::map<XWindowId, WindowFacts> windows_;
    std::map<int32_t, Tracked> tracked_;
    std::vector<int32_t> launchOrder_;
    std::vector<RunningApplication> published_;

    mutable std::mutex mutex_;
    ApplicationSnapshot snapshot_;
    std::shared_ptr<X11EventThread> thread_;
    bool broken_ = false;
    TimerHandle retry_;
};

}  // namespace orvex::x11
