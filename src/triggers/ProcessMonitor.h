#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/EventChannel.h"
#include "triggers/AppInfo.h"

namespace orvex {

class Workspace;

// Follows the workspace's applications for the engine: which one is in front, and which launch
// and quit. It only reports; what fires is the engine's decision. An activation is reported even
// when the application was already in front, with equal previous and new values.
//
// Lives on the main thread: create, start, stop and destroy it there, where every callback is
// called and frontApp is read and written. runningApps and isAppRunning only ask the workspace and
// may be called from any thread. Create it through create(), since its subscriptions hold it
// weakly.
class ProcessMonitor : public std::enable_shared_from_this<ProcessMonitor> {
  public:
    using AppInfo = orvex::AppInfo;

    static std::shared_ptr<ProcessMonitor> create(std::shared_ptr<Workspace> workspace);
    ProcessMonitor(const ProcessMonitor&) = delete;
    ProcessMonitor& operator=(const ProcessMonitor&) = delete;

    // Subscribes to activation, launch and termination, then takes frontApp from the workspace's
    // frontmost application (when there is one) without calling any callback. Starting again
    // without stopping subscribes a second time, and every event is then delivered twice.
    void start();
    // Removes every subscription start() made; frontApp keeps its last value.
    void stop();
    bool isStarted() const { return !frontAppObservers_.empty(); }

    // The running applications that present themselves in the dock and app switcher, in the
    // workspace's order.
    std::vector<AppInfo> runningApps() const;
    // True when some running application, of any kind, was installed at exactly this path.
    bool isAppRunning(const std::string& bundlePath) const;

    std::function<void(const std::optional<AppInfo>& previous, const AppInfo& current)>
        onFrontAppChanged;
    std::function<void(const AppInfo&)> onAppLaunched;
    std::function<void(const AppInfo&)> onAppTerminated;
    // The last known frontmost application.
    std::optional<AppInfo> frontApp;

  private:
    explicit ProcessMonitor(std::shared_ptr<Workspace> workspace);

    void applicationActivated(const RunningApplication& application);

    std::shared_ptr<Workspace> workspace_;
    // One entry per start() since the last stop(), so that stop() removes every subscription even
    // after a repeated start.
    std::vector<Subscription> frontAppObservers_;
    std::vector<Subscription> launchObservers_;
    std::vector<Subscription> terminateObservers_;
};

}  // namespace orvex
