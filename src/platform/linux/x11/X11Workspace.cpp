/*
 * Keeps a list of running applications by joining the window manager's client list with process
 * exits. Property changes on the X thread and exit notices from the run loop both lead to
 * refresh(), which rebuilds the state, replaces the snapshot and posts the differences to the
 * loop. The queries for running applications read that snapshot, while commands on them run on the
 * X thread, which owns the tracking maps while it lives. mutex_ guards only thread_ and broken_.
 * When the server goes away, those commands throw and the loop retries until a new connection
 * takes over.
 */
#include "platform/linux/x11/X11Workspace.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <iterator>

#include "base/RunLoop.h"
#include "platform/linux/gio/ProcessApplication.h"
#include "platform/linux/x11/ApplicationChanges.h"
#include "platform/linux/x11/X11EventThread.h"

namespace orvex::x11 {
namespace {

// Messages to the window manager name where they come from; 2 is a pager or taskbar, which the
// window manager obeys as it obeys the user.
constexpr long kSourcePager = 2;

// Gives -1 with errno set on failure; watchExit() reads errno to tell a process already gone
// (ESRCH) from a kernel without the call (ENOSYS).
int openPidfd(int32_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    errno = ENOSYS;
    return -1;
#endif
}

WorkspaceError unavailableError() {
    return WorkspaceError(WorkspaceError::Kind::unavailable,
                          "the X server of the workspace has gone away");
}

}  // namespace

std::shared_ptr<X11Workspace> X11Workspace::connect(const char* displayName, RunLoop& loop,
                                                    Duration retryInterval) {
    DisplayPtr display{openDisplay(displayName)};
    if (!display) {
        return nullptr;
    }
    // The object must be owned by a shared_ptr before begin(), because tracking the first
    // applications already takes weak_from_this().
    auto workspace = std::shared_ptr<X11Workspace>(
        new X11Workspace(displayName != nullptr ? displayName : "", loop, retryInterval));
    workspace->begin(std::move(display));
    return workspace;
}

X11Workspace::X11Workspace(std::string displayName, RunLoop& loop, Duration retryInterval)
    : displayName_(std::move(displayName)), loop_(loop), retryInterval_(retryInterval) {}

X11Workspace::~X11Workspace() {
    retry_.cancel();
    std::shared_ptr<X11EventThread> thread;
    {
        std::lock_guard lock(mutex_);
        // Copied out so that stop() runs without the lock; the thread's own lost-server callback
        // takes mutex_ and could otherwise block against it.
        thread = thread_;
    }
    if (thread) {
        thread->stop();
    }
    for (auto& [pid, tracked] : tracked_) {
        // Cancelled before the close, so the loop is not left watching a descriptor number the
        // system may have handed out again.
        tracked.watch.cancel();
        if (tracked.pidfd >= 0) {
            ::close(tracked.pidfd);
        }
    }
}

void X11Workspace::begin(DisplayPtr display) {
    // The raw pointer is taken before ownership moves to the thread below; it is good only as long
    // as that thread keeps the connection.
    display_ = display.get();
    auto thread = std::make_shared<X11EventThread>(
        std::move(display), [this](XEvent& event) { handleEvent(event); },
        [this] {
            logger_.log("the X server went away; applications are followed again once it answers");
            {
                std::lock_guard lock(mutex_);
                broken_ = true;
            }
            // Reconnecting stops the event thread, so it is left to the loop rather than done from
            // this callback.
            loop_.post([weak = weak_from_this()] {
                if (auto self = weak.lock()) {
                    self->scheduleReconnect();
                }
            });
        });
    {
        std::lock_guard lock(mutex_);
        thread_ = thread;
        broken_ = false;
    }
    thread->call([this] { start(); });
}

std::shared_ptr<X11EventThread> X11Workspace::session() const {
    std::lock_guard lock(mutex_);
    if (broken_ || !thread_) {
        throw unavailableError();
    }
    return thread_;
}

// Unlike session() it does not throw when the server is lost: an exit notice dropped then is made
// up for in reconnect().
void X11Workspace::postToSession(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (thread_) {
        thread_->post(std::move(task));
    }
}

void X11Workspace::scheduleReconnect() {
    retry_ = loop_.asyncAfter(retryInterval_, [weak = weak_from_this()] {
        if (auto self = weak.lock()) {
            self->reconnect();
        }
    });
}

void X11Workspace::reconnect() {
    DisplayPtr display{openDisplay(displayName_.empty() ? nullptr : displayName_.c_str())};
    if (!display) {
        scheduleReconnect();
        return;
    }
    std::shared_ptr<X11EventThread> old;
    {
        std::lock_guard lock(mutex_);
        old = thread_;
    }
    // With the old thread stopped, its state is the loop's until the new thread starts. Windows
    // are read afresh; a process that ended meanwhile (its notice went to the stopped thread) is
    // found now.
    old->stop();
    // Window ids belong to the old server, and the new one may give the same numbers to other
    // windows.
    windows_.clear();
    for (auto& [pid, tracked] : tracked_) {
        // Signal 0 only tests for existence; a failure such as EPERM still means the process runs,
        // so ESRCH alone counts. The exit is recorded here and acted on by the refresh in start().
        tracked.exited = tracked.exited || (::kill(pid, 0) != 0 && errno == ESRCH);
    }
    logger_.log("the X server answers again; applications are followed again");
    begin(std::move(display));
}

void X11Workspace::start() {
    // Selected before the first read, so a change made in between still brings an event.
    XSelectInput(display_, DefaultRootWindow(display_), PropertyChangeMask);
    refresh();
}

void X11Workspace::handleEvent(XEvent& event) {
    if (event.type != PropertyNotify) {
        return;
    }
    Display* display = display_;
    const Atom atom = event.xproperty.atom;
    // A change of the lists or the front window changes the applications; one of a window's
    // state may hide or show its application.
    static const char* const watched[] = {"_NET_CLIENT_LIST", "_NET_ACTIVE_WINDOW",
                                          "_NET_WM_STATE"};
    for (const char* name : watched) {
        if (atom == XInternAtom(display, name, False)) {
            refresh();
            return;
        }
    }
}

RunningApplication X11Workspace::identify(int32_t pid, const WindowFacts& facts) const {
    return gio::identifyProcess(pid, facts.classes);
}

void X11Workspace::learnFromWindow(RunningApplication& application, const WindowFacts& facts) {
    gio::learnFromWindow(application, facts.pid, facts.classes);
}

// The pid must not be tracked yet, or it would enter launchOrder_ twice; both callers check.
// watchExit() takes the pid from the application, so the two must agree.
void X11Workspace::track(int32_t pid, RunningApplication application) {
    Tracked& tracked = tracked_[pid];
    tracked.application = std::move(application);
    launchOrder_.push_back(pid);
    watchExit(tracked);
}

void X11Workspace::watchExit(Tracked& tracked) {
    const int32_t pid = tracked.application.pid;
    tracked.pidfd = openPidfd(pid);
    if (tracked.pidfd < 0) {
        // The process is already gone, or the kernel gives no pidfd here: the window list tells.
        tracked.exited = errno == ESRCH;
        return;
    }
    try {
        // The descriptor stays readable until the watch ends on the X thread; one notice is enough.
        auto noticed = std::make_shared<std::atomic<bool>>(false);
        // The watch holds the workspace weakly, since a strong reference would keep the workspace
        // alive through its own watch.
        std::weak_ptr<X11Workspace> weak = weak_from_this();
        tracked.watch =
            loop_.watch(tracked.pidfd, FdEvents::readable, [weak, pid, noticed](FdEvents) {
                if (noticed->exchange(true)) {
                    return;
                }
                if (auto self = weak.lock()) {
                    // The X thread ends before the workspace does, so its tasks may hold it
                    // plainly.
                    self->postToSession([raw = self.get(), pid] { raw->processExited(pid); });
                }
            });
    } catch (const std::system_error&) {
        ::close(tracked.pidfd);
        // With -1 the application is ended by its last window instead, as when no pidfd could be
        // opened.
        tracked.pidfd = -1;
    }
}

void X11Workspace::processExited(int32_t pid) {
    auto found = tracked_.find(pid);
    if (found == tracked_.end()) {
        return;
    }
    found->second.exited = true;
    refresh();
}

void X11Workspace::refresh() {
    Display* display = display_;
    // A lost server has no windows to read; what ran meanwhile is read from the next one.
    if (isBroken(display)) {
        return;
    }
    const XWindowId root = DefaultRootWindow(display);
    const std::vector<XWindowId> clients = windowListProperty(display, root, "_NET_CLIENT_LIST");

    std::map<XWindowId, WindowFacts> windows;
    for (const XWindowId window : clients) {
        if (auto known = windows_.find(window); known != windows_.end()) {
            // Facts are read once per window and carried over, which spares the round trips on
            // every refresh.
            windows.insert(*known);
            continue;
        }
        // Its state changes (hidden, shown) come to this thread too.
        XSelectInput(display, window, PropertyChangeMask);
        windows[window] = WindowFacts{windowPid(display, window), windowClass(display, window)};
    }
    windows_ = std::move(windows);

    for (auto& [pid, tracked] : tracked_) {
        tracked.windows.clear();
    }
    for (const XWindowId window : clients) {
        const WindowFacts& facts = windows_[window];
        if (facts.pid <= 0) {
            continue;
        }
        if (!tracked_.contains(facts.pid)) {
            track(facts.pid, identify(facts.pid, facts));
        }
        Tracked& tracked = tracked_[facts.pid];
        if (!tracked.windowSeen) {
            // An application launched here is known by its entry until its window shows.
            tracked.windowSeen = true;
            learnFromWindow(tracked.application, facts);
        }
        tracked.windows.push_back(window);
        if (tracked.activateOnFirstWindow) {
            // Cleared first, so a pending activation is asked for once, for the first window
            // found.
            tracked.activateOnFirstWindow = false;
            sendToWindowManager(display, window, "_NET_ACTIVE_WINDOW",
                                {kSourcePager, CurrentTime, 0, 0, 0});
        }
    }

    // An application ends with its process; without a pidfd to tell, with its last window.
    for (auto it = tracked_.begin(); it != tracked_.end();) {
        Tracked& tracked = it->second;
        // With a pidfd an application can stay listed with no windows at all; without one it
        // cannot.
        const bool gone = tracked.exited || (tracked.pidfd < 0 && tracked.windows.empty());
        if (!gone) {
            ++it;
            continue;
        }
        tracked.watch.cancel();
        if (tracked.pidfd >= 0) {
            ::close(tracked.pidfd);
        }
        // launchOrder_ and tracked_ must hold the same pids, or the lookup by pid further down
        // would create an empty entry.
        std::erase(launchOrder_, it->first);
        it = tracked_.erase(it);
    }

    const std::vector<XWindowId> active = windowListProperty(display, root, "_NET_ACTIVE_WINDOW");
    int32_t frontPid = 0;
    if (!active.empty()) {
        auto known = windows_.find(active.front());
        // The active window may not be in the client list, so its process is then asked for
        // directly.
        frontPid = known != windows_.end() ? known->second.pid : windowPid(display, active.front());
    }

    std::vector<RunningApplication> applications;
    for (const int32_t pid : launchOrder_) {
        Tracked& tracked = tracked_[pid];
        RunningApplication application = tracked.application;
        application.isActive = pid == frontPid;
        // Hidden means that all its windows are; the emptiness test is needed because all_of is
        // true for an empty list, which would mark a windowless application hidden.
        application.isHidden =
            !tracked.windows.empty() &&
            std::all_of(tracked.windows.begin(), tracked.windows.end(), [display](XWindowId w) {
                return atomListHas(display, w, "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN");
            });
        applications.push_back(std::move(application));
    }
    // The comparison needs the old published_, so it comes before the assignment; the copy into
    // published_ comes before the move empties the list.
    std::vector<ApplicationChange> changes = applicationChanges(published_, applications);
    published_ = applications;
    snapshot_.replace(std::move(applications));
    if (changes.empty()) {
        return;
    }
    std::weak_ptr<X11Workspace> weak = weak_from_this();
    // Posted after the snapshot is replaced, so an observer that queries the workspace sees a list
    // at least as new as the change.
    loop_.post([weak, changes = std::move(changes)] {
        if (auto self = weak.lock()) {
            emitApplicationChanges(*self, changes);
        }
    });
}

std::vector<RunningApplication> X11Workspace::runningApplications() const {
    return snapshot_.all();
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    return snapshot_.front();
}

std::optional<std::string> X11Workspace::applicationName(int32_t pid) const {
    const auto application = snapshot_.withPid(pid);
    return application ? application->name : std::nullopt;
}

std::optional<std::string> X11Workspace::applicationPath(
    const std::string& bundleIdentifier) const {
    return gio::entryPath(bundleIdentifier);
}

void X11Workspace::openURL(const std::string& url) {
    gio::openURLWithDefaultHandler(url);
}

RunningApplication X11Workspace::openApplication(const OpenApplicationRequest& request) {
    // Taken first, so a lost server throws before anything is launched.
    const std::shared_ptr<X11EventThread> thread = session();
    const gio::LaunchTarget target = gio::launchTargetOf(request);
    if (auto running = gio::runningTarget(runningApplications(), target)) {
        if (request.activate) {
            activate(running->pid);
        }
        return *running;
    }
    RunningApplication application = gio::launch(target, request.arguments);
    const int32_t pid = application.pid;
    if (pid <= 0) {
        // Started over D-Bus: the application shows up with its first window.
        return application;
    }
    return thread->call([this, pid, application, activate = request.activate] {
        // The X thread may have met the new process's window since the launch; tracking it again
        // would list the pid twice.
        if (!tracked_.contains(pid)) {
            track(pid, application);
            tracked_[pid].activateOnFirstWindow = activate;
            refresh();
        }
        // The published entry is preferred because refresh() has filled in its active and hidden
        // flags; the launch result stands in when the pid is not published.
        for (const RunningApplication& each : published_) {
            if (each.pid == pid) {
                return each;
            }
        }
        return application;
    });
}

// Gives the windows front to back, by walking the bottom-up stacking list in reverse. It reads
// windows_, so it must run on the X thread.
std::vector<XWindowId> X11Workspace::windowsOf(int32_t pid) const {
    Display* display = display_;
    const auto stacking =
        windowListProperty(display, DefaultRootWindow(display), "_NET_CLIENT_LIST_STACKING");
    std::vector<XWindowId> windows;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (auto known = windows_.find(*it); known != windows_.end() && known->second.pid == pid) {
            windows.push_back(*it);
        }
    }
    return windows;
}

bool X11Workspace::activateOnThread(int32_t pid) {
    if (!tracked_.contains(pid)) {
        return false;
    }
    const std::vector<XWindowId> windows = windowsOf(pid);
    if (windows.empty()) {
        // No window yet: the wish is kept and refresh() carries it out, so true means accepted,
        // not already in front.
        tracked_[pid].activateOnFirstWindow = true;
        return true;
    }
    sendToWindowManager(display_, windows.front(), "_NET_ACTIVE_WINDOW",
                        {kSourcePager, CurrentTime, 0, 0, 0});
    return true;
}

bool X11Workspace::activate(int32_t pid) {
    return session()->call([this, pid] { return activateOnThread(pid); });
}

bool X11Workspace::hide(int32_t pid) {
    return session()->call([this, pid] {
        if (!tracked_.contains(pid)) {
            return false;
        }
        Display* display = display_;
        for (const XWindowId window : windowsOf(pid)) {
            XIconifyWindow(display, window, DefaultScreen(display));
        }
        XFlush(display);
        return true;
    });
}

bool X11Workspace::terminate(int32_t pid, bool force) {
    return session()->call([this, pid, force] {
        if (!tracked_.contains(pid)) {
            return false;
        }
        const std::vector<XWindowId> windows = windowsOf(pid);
        // The entry is not removed here: an exit shows up through the pidfd or the window list.
        if (force || windows.empty()) {
            // Asked to end at once, or nothing on screen to close: the signal a session sends.
            return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
        }
        // Closed as the user closes them, so the application may still ask to save.
        for (const XWindowId window : windows) {
            sendToWindowManager(display_, window, "_NET_CLOSE_WINDOW",
                                {CurrentTime, kSourcePager, 0, 0, 0});
        }
        // True means the closes were asked for; the application may refuse and stay.
        return true;
    });
}

}  // namespace orvex::x11
