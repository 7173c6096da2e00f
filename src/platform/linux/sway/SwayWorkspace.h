#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/RunLoop.h"
#include "base/SystemLog.h"
#include "platform/Workspace.h"
#include "platform/linux/sway/SwayRequests.h"
#include "platform/linux/sway/SwayTree.h"
#include "platform/linux/x11/ApplicationSnapshot.h"

namespace orvex::sway {

class SwayIpcConnection;

// The running applications of a sway session. An application is a process that owns windows in
// sway's tree (GET_TREE: the pid, the app id or the X class of each window); the front one owns
// the focused window. sway's window and workspace events make the workspace read the tree again
// and tell what changed (launches, the old front application's deactivation before the new
// one's activation, terminations when the last window of a process closes). Requests are sway
// commands by process ([pid=N] focus, move scratchpad, kill). Names and identifiers come from
// the desktop entries (GIO).
//
// Events are read and notifications sent on the main loop; queries read a copy kept under a
// lock and requests go over their own connection, so both are safe from any thread. When sway
// goes away the workspace says so once and looks for it again every few seconds.
class SwayWorkspace final : public Workspace, public std::enable_shared_from_this<SwayWorkspace> {
  public:
    static constexpr Duration retryInterval = std::chrono::seconds(3);

    // Nothing when sway does not answer at `socketPath`.
    static std::shared_ptr<SwayWorkspace> connect(RunLoop& loop, const std::string& socketPath);
    ~SwayWorkspace() override;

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
    SwayWorkspace(RunLoop& loop, const std::string& socketPath);
    bool open();
    void readEvents();
    // Main loop: reads the tree and tells what changed.
    void refresh();
    void lost(const std::string& why);
    bool isRunning(int32_t pid) const;
    // Runs a command for the windows of a running process; false for an unknown one.
    bool runForProcess(int32_t pid, const std::string& command);

    RunLoop& loop_;
    Logger logger_{"Workspace"};
    SwayRequests requests_;
    std::unique_ptr<SwayIpcConnection> events_;
    WatchHandle watch_;
    std::optional<TimerHandle> retry_;
    // Main loop only: what is known of each process with windows, in the order they came.
    std::map<int32_t, RunningApplication> known_;
    std::vector<int32_t> launchOrder_;
    std::vector<RunningApplication> published_;

    x11::ApplicationSnapshot snapshot_;
    std::mutex launchedMutex_;
    // Launched here to come to the front: focused once their first window shows.
    std::set<int32_t> activateOnFirstWindow_;
};

}  // namespace orvex::sway
