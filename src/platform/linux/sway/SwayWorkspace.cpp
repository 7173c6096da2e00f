/*
 * Keeps a list of running applications in step with sway by rereading the whole tree whenever a
 * window or workspace event arrives, then publishing the differences from the last list. Events
 * come over a subscribed connection, while tree reads and commands use another one. A failure on
 * the main loop drops the event connection and starts a repeating timer that reconnects and reads
 * the tree again. Queries see only the published snapshot, and the set of launched processes
 * awaiting focus has its own lock.
 */
#include "platform/linux/sway/SwayWorkspace.h"

#include <signal.h>

#include <algorithm>

#include "platform/linux/gio/ProcessApplication.h"
#include "platform/linux/sway/SwayIpcConnection.h"
#include "platform/linux/x11/ApplicationChanges.h"

namespace orvex::sway {
namespace {

WorkspaceError unavailable(const SwayIpcError& error) {
    return WorkspaceError(WorkspaceError::Kind::unavailable,
                          std::string("sway does not answer: ") + error.what());
}

}  // namespace

std::shared_ptr<SwayWorkspace> SwayWorkspace::connect(RunLoop& loop,
                                                      const std::string& socketPath) {
    // open() takes a weak pointer to this object, which exists only once a shared_ptr owns it, so
    // the constructor cannot call it. Subscribing before the first tree read means a change made
    // in between still arrives as an event.
    auto workspace = std::shared_ptr<SwayWorkspace>(new SwayWorkspace(loop, socketPath));
    if (!workspace->open()) {
        return nullptr;
    }
    workspace->refresh();
    return workspace;
}

SwayWorkspace::SwayWorkspace(RunLoop& loop, const std::string& socketPath)
    : loop_(loop), requests_(socketPath) {}

SwayWorkspace::~SwayWorkspace() {
    if (retry_) {
        retry_->cancel();
    }
    watch_.cancel();
}

bool SwayWorkspace::open() {
    try {
        events_ = SwayIpcConnection::subscribedTo(requests_.socketPath(),
                                                  R"(["window","workspace","shutdown"])");
    } catch (const SwayIpcError&) {
        return false;
    }
    // The weak pointer keeps the watch from prolonging the workspace's life; the locked one keeps
    // it alive while the events are handled.
    watch_ = loop_.watch(events_->fd(), FdEvents::readable, [weak = weak_from_this()](FdEvents) {
        if (auto self = weak.lock()) {
            self->readEvents();
        }
    });
    return true;
}

void SwayWorkspace::readEvents() {
    std::vector<SwayMessage> events;
    try {
        events = events_->takeEvents();
    } catch (const SwayIpcError& error) {
        lost(error.what());
        return;
    }
    bool changed = false;
    for (const SwayMessage& event : events) {
        if (event.type == kSwayShutdownEvent) {
            lost("sway is shutting down");
            // lost() has dropped the connection, so the rest of the batch is left and no tree is
            // read.
            return;
        }
        changed = changed || event.type == kSwayWindowEvent || event.type == kSwayWorkspaceEvent;
    }
    // One read of the tree covers the whole batch, however many events it holds.
    if (changed) {
        refresh();
    }
}

void SwayWorkspace::refresh() {
    std::vector<SwayView> views;
    try {
        views = parseSwayViews(requests_.request(SwayMessageType::getTree));
    } catch (const SwayIpcError& error) {
        lost(error.what());
        return;
    }
    int32_t frontPid = 0;
    // The pointers refer into `views`, which must stay unchanged until the end of this method. The
    // views come most recently focused first, so the front of each list is that process's latest
    // focused window.
    std::map<int32_t, std::vector<const SwayView*>> windowsOf;
    for (const SwayView& view : views) {
        windowsOf[view.pid].push_back(&view);
        if (view.focused) {
            frontPid = view.pid;
        }
    }
    for (const auto& [pid, windows] : windowsOf) {
        // A process is identified once, from the classes of its front window at that time, and
        // keeps that identity until its last window is gone.
        if (!known_.contains(pid)) {
            known_[pid] = gio::identifyProcess(pid, windows.front()->classes);
            launchOrder_.push_back(pid);
        }
        bool activate = false;
        {
            // The lock covers only the set, so openApplication() on another thread does not wait
            // for sway's reply. Erasing makes the focus happen once. The check runs for known
            // processes too, so a pid added after its window was first seen is still focused at
            // the next refresh.
            std::lock_guard lock(launchedMutex_);
            activate = activateOnFirstWindow_.erase(pid) > 0;
        }
        if (activate) {
            try {
                requests_.run("[con_id=" + std::to_string(windows.front()->id) + "] focus");
            } catch (const SwayIpcError& error) {
                lost(error.what());
                return;
            }
        }
    }
    // An application ends with its last window: sway tells of processes only through them.
    std::erase_if(launchOrder_, [&](int32_t pid) {
        if (windowsOf.contains(pid)) {
            return false;
        }
        // known_ and launchOrder_ must hold the same pids. Forgetting the identity here also means
        // a pid that is used again is identified anew.
        known_.erase(pid);
        return true;
    });
    std::vector<RunningApplication> applications;
    for (const int32_t pid : launchOrder_) {
        // A copy, so the active and hidden states worked out for this pass do not end up in
        // known_.
        RunningApplication application = known_[pid];
        application.isActive = pid == frontPid;
        const auto& windows = windowsOf[pid];
        // Hidden means that every window is in the scratchpad: with one of two windows there, the
        // application still counts as shown. The list has at least one entry, since pids without
        // windows were removed above.
        application.isHidden = std::all_of(windows.begin(), windows.end(),
                                           [](const SwayView* view) { return view->inScratchpad; });
        applications.push_back(std::move(application));
    }
    // The comparison needs the old published_, so it comes before the replacement. The snapshot is
    // replaced before the changes are emitted, so an observer that queries the workspace finds the
    // new state.
    const std::vector<x11::ApplicationChange> changes =
        x11::applicationChanges(published_, applications);
    published_ = applications;
    snapshot_.replace(std::move(applications));
    x11::emitApplicationChanges(*this, changes);
}

void SwayWorkspace::lost(const std::string& why) {
    // A set retry_ means a search is already under way, so repeated failures neither log again nor
    // start a second timer. The snapshot is left as it was, and the refresh after reconnecting
    // reports what changed during the outage.
    if (retry_) {
        return;
    }
    // The watch is on the connection's descriptor, so it is cancelled before the connection is
    // dropped.
    watch_.cancel();
    events_.reset();
    logger_.log("sway went away (" + why + "); applications are followed again once it answers");
    retry_ = loop_.scheduleRepeating(retryInterval, [weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->open()) {
            return;
        }
        // Cleared before refresh(), because lost() does nothing while retry_ is set and a failure
        // in that refresh must be able to start a new search.
        self->retry_->cancel();
        self->retry_.reset();
        self->logger_.log("sway answers again; applications are followed again");
        self->refresh();
    });
}

std::vector<RunningApplication> SwayWorkspace::runningApplications() const {
    return snapshot_.all();
}

std::optional<RunningApplication> SwayWorkspace::frontmostApplication() const {
    return snapshot_.front();
}

std::optional<std::string> SwayWorkspace::applicationName(int32_t pid) const {
    // Nothing is returned both for a process without a published application and for an
    // application without a name.
    const auto application = snapshot_.withPid(pid);
    return application ? application->name : std::nullopt;
}

std::optional<std::string> SwayWorkspace::applicationPath(
    const std::string& bundleIdentifier) const {
    return gio::entryPath(bundleIdentifier);
}

void SwayWorkspace::openURL(const std::string& url) {
    gio::openURLWithDefaultHandler(url);
}

RunningApplication SwayWorkspace::openApplication(const OpenApplicationRequest& request) {
    const gio::LaunchTarget target = gio::launchTargetOf(request);
    if (auto running = gio::runningTarget(runningApplications(), target)) {
        if (request.activate) {
            activate(running->pid);
        }
        // This is the snapshot's entry from before the focus command, so isActive may still be
        // false in it.
        return *running;
    }
    RunningApplication application = gio::launch(target, request.arguments);
    // A new process has no window to focus yet, so its pid is left for refresh() to act on.
    if (request.activate && application.pid > 0) {
        std::lock_guard lock(launchedMutex_);
        activateOnFirstWindow_.insert(application.pid);
    }
    return application;
}

bool SwayWorkspace::isRunning(int32_t pid) const {
    return snapshot_.withPid(pid).has_value();
}

bool SwayWorkspace::runForProcess(int32_t pid, const std::string& command) {
    // Running means present in the last published snapshot, so a process whose first window has
    // not been read yet gives false, as does a command that run() reports as not done.
    if (!isRunning(pid)) {
        return false;
    }
    try {
        return requests_.run("[pid=" + std::to_string(pid) + "] " + command);
    } catch (const SwayIpcError& error) {
        throw unavailable(error);
    }
}

bool SwayWorkspace::activate(int32_t pid) {
    return runForProcess(pid, "focus");
}

bool SwayWorkspace::hide(int32_t pid) {
    // sway has no minimized windows; the scratchpad keeps them out of sight until called back.
    return runForProcess(pid, "move scratchpad");
}

bool SwayWorkspace::terminate(int32_t pid, bool force) {
    if (!isRunning(pid)) {
        return false;
    }
    if (force) {
        // True tells that the signal was sent, not that the process has ended; the termination is
        // published once a refresh finds its windows gone.
        return ::kill(pid, SIGKILL) == 0;
    }
    // Closed as the user closes them, so the application may still ask to save.
    return runForProcess(pid, "kill");
}

}  // namespace orvex::sway
