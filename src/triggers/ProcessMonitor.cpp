/*
 * Relays the workspace's application events to the owner's callbacks as AppInfo values and
 * remembers the front application. start subscribes and records the current front application,
 * applicationActivated keeps that record up to date, and stop drops the subscriptions. The
 * running-application queries ask the workspace afresh on each call, so they do not depend on
 * start.
 */
#include "triggers/ProcessMonitor.h"

#include "platform/Workspace.h"

namespace orvex {

// A shared pointer must own the monitor before start runs, because weak_from_this would otherwise
// be empty and the handlers would do nothing.
std::shared_ptr<ProcessMonitor> ProcessMonitor::create(std::shared_ptr<Workspace> workspace) {
    return std::shared_ptr<ProcessMonitor>(new ProcessMonitor(std::move(workspace)));
}

ProcessMonitor::ProcessMonitor(std::shared_ptr<Workspace> workspace)
    : workspace_(std::move(workspace)) {}

void ProcessMonitor::start() {
    std::weak_ptr<ProcessMonitor> weak = weak_from_this();
    // The handlers hold the monitor weakly, so a subscription does not keep it alive, while the
    // locked pointer does for the length of a callback. Each start adds subscriptions, so call
    // stop before starting again.
    frontAppObservers_.push_back(
        workspace_->onApplicationActivated.subscribe([weak](const RunningApplication& app) {
            if (auto self = weak.lock()) {
                self->applicationActivated(app);
            }
        }));
    launchObservers_.push_back(
        workspace_->onApplicationLaunched.subscribe([weak](const RunningApplication& app) {
            if (auto self = weak.lock(); self && self->onAppLaunched) {
                self->onAppLaunched(AppInfo::from(app));
            }
        }));
    terminateObservers_.push_back(
        workspace_->onApplicationTerminated.subscribe([weak](const RunningApplication& app) {
            if (auto self = weak.lock(); self && self->onAppTerminated) {
                self->onAppTerminated(AppInfo::from(app));
            }
        }));
    // Sets the starting value without calling onFrontAppChanged; the first activation then reports
    // it as the previous application.
    if (auto front = workspace_->frontmostApplication()) {
        frontApp = AppInfo::from(*front);
    }
}

void ProcessMonitor::stop() {
    frontAppObservers_.clear();
    launchObservers_.clear();
    terminateObservers_.clear();
}

void ProcessMonitor::applicationActivated(const RunningApplication& application) {
    std::optional<AppInfo> previous = frontApp;
    AppInfo current = AppInfo::from(application);
    // Updated before the callback, so a callback that reads frontApp sees the new application. The
    // old value was copied first.
    frontApp = current;
    if (onFrontAppChanged) {
        onFrontAppChanged(previous, current);
    }
}

std::vector<AppInfo> ProcessMonitor::runningApps() const {
    std::vector<AppInfo> apps;
    for (const RunningApplication& application : workspace_->runningApplications()) {
        if (application.activationPolicy == ActivationPolicy::regular) {
            apps.push_back(AppInfo::from(application));
        }
    }
    return apps;
}

// Unlike runningApps, this considers applications of every activation policy. The path must match
// exactly, and an application without a path never matches.
bool ProcessMonitor::isAppRunning(const std::string& bundlePath) const {
    for (const RunningApplication& application : workspace_->runningApplications()) {
        if (application.path && *application.path == bundlePath) {
            return true;
        }
    }
    return false;
}

}  // namespace orvex
