#include "platform/linux/atspi/AtspiWorkspace.h"

#include <atspi/atspi.h>
#include <signal.h>

#include <algorithm>

#include "base/SystemLog.h"
#include "platform/linux/atspi/AccessibilityBus.h"
#include "platform/linux/atspi/AtspiClientStart.h"
#include "platform/linux/gio/ProcessApplication.h"
#include "platform/linux/glib/GlibLoopThread.h"

namespace orvex {

// The libatspi listener, created, called and destroyed on the GLib thread.
struct AtspiWorkspace::Listener {
    RunLoop* loop = nullptr;
    std::weak_ptr<AtspiWorkspace> workspace;
    AtspiEventListener* listener = nullptr;

    static void onEvent(AtspiEvent* event, void* data) {
        auto* self = static_cast<Listener*>(data);
        GError* error = nullptr;
        const int32_t pid =
            event->source != nullptr
                ? static_cast<int32_t>(atspi_accessible_get_process_id(event->source, &error))
                : 0;
        if (error != nullptr) {
            g_error_free(error);
        }
        const bool activated = std::string_view(event->type) == "window:activate";
        g_boxed_free(ATSPI_TYPE_EVENT, event);  // the callback owns the event
        if (pid <= 0) {
            return;
        }
        self->loop->post([weak = self->workspace, pid, activated] {
            if (auto workspace = weak.lock()) {
                workspace->windowChanged(pid, activated);
            }
        });
    }
};

std::shared_ptr<AtspiWorkspace> AtspiWorkspace::connect(RunLoop& loop,
                                                        std::shared_ptr<GlibLoopThread> glibThread,
                                                        std::string& why) {
    if (const auto problem = accessibilityBusProblem()) {
        why = *problem;
        return nullptr;
    }
    auto workspace =
        std::shared_ptr<AtspiWorkspace>(new AtspiWorkspace(loop, std::move(glibThread)));
    auto* listener = new Listener{&loop, workspace, nullptr};
    workspace->listener_ = listener;
    workspace->glibThread_->post([listener] {
        if (!startAtspiClient()) {
            SystemLog::write("Desktop",
                             "The front application is not followed: the accessibility bus did "
                             "not answer when Orvex first connected to it; restart Orvex once it "
                             "answers");
            return;
        }
        listener->listener = atspi_event_listener_new(&Listener::onEvent, listener, nullptr);
        for (const char* type : {"window:activate", "window:deactivate"}) {
            atspi_event_listener_register(listener->listener, type, nullptr);
        }
    });
    return workspace;
}

AtspiWorkspace::AtspiWorkspace(RunLoop& loop, std::shared_ptr<GlibLoopThread> glibThread)
    : loop_(loop), glibThread_(std::move(glibThread)) {}

AtspiWorkspace::~AtspiWorkspace() {
    glibThread_->post([listener = listener_] {
        if (listener->listener != nullptr) {
            for (const char* type : {"window:activate", "window:deactivate"}) {
                atspi_event_listener_deregister(listener->listener, type, nullptr);
            }
            g_object_unref(listener->listener);
        }
        delete listener;
    });
}

void AtspiWorkspace::windowChanged(int32_t pid, bool activated) {
    std::vector<RunningApplication> gone;
    std::optional<RunningApplication> launched;
    std::optional<RunningApplication> deactivated;
    std::optional<RunningApplication> nowActive;
    {
        std::lock_guard lock(mutex_);
        // Processes that ended since the last event leave with their applications.
        for (auto it = applications_.begin(); it != applications_.end();) {
            if (::kill(it->pid, 0) != 0 && errno == ESRCH) {
                if (front_ == it->pid) {
                    front_.reset();
                }
                gone.push_back(*it);
                it = applications_.erase(it);
            } else {
                ++it;
            }
        }
        auto known = std::find_if(applications_.begin(), applications_.end(),
                                  [pid](const RunningApplication& app) { return app.pid == pid; });
        if (known == applications_.end() && activated) {
            applications_.push_back(gio::identifyProcess(pid, {}));
            launched = applications_.back();
            known = applications_.end() - 1;
        }
        const auto frontApp = [this]() -> RunningApplication* {
            for (RunningApplication& app : applications_) {
                if (front_ == app.pid) {
                    return &app;
                }
            }
            return nullptr;
        };
        // The old front application is deactivated before the new one is activated, whichever
        // of the two events the toolkits sent first: an activation deactivates the one in front,
        // and a deactivation that comes after it changes nothing.
        if (RunningApplication* front = frontApp();
            front != nullptr && (activated ? front->pid != pid : front->pid == pid)) {
            front->isActive = false;
            deactivated = *front;
            front_.reset();
        }
        if (activated && front_ != pid) {
            front_ = pid;
            known->isActive = true;
            nowActive = *known;
        }
    }
    for (const RunningApplication& app : gone) {
        onApplicationTerminated.emit(app);
    }
    if (launched) {
        onApplicationLaunched.emit(*launched);
    }
    if (deactivated) {
        onApplicationDeactivated.emit(*deactivated);
    }
    if (nowActive) {
        onApplicationActivated.emit(*nowActive);
    }
}

std::vector<RunningApplication> AtspiWorkspace::runningApplications() const {
    std::lock_guard lock(mutex_);
    return applications_;
}

std::optional<RunningApplication> AtspiWorkspace::frontmostApplication() const {
    std::lock_guard lock(mutex_);
    for (const RunningApplication& app : applications_) {
        if (front_ == app.pid) {
            return app;
        }
    }
    return std::nullopt;
}

std::optional<std::string> AtspiWorkspace::applicationPath(
    const std::string& bundleIdentifier) const {
    return gio::entryPath(bundleIdentifier);
}

void AtspiWorkspace::openURL(const std::string& url) {
    gio::openURLWithDefaultHandler(url);
}

RunningApplication AtspiWorkspace::openApplication(const OpenApplicationRequest& request) {
    const gio::LaunchTarget target = gio::launchTargetOf(request);
    if (auto running = gio::runningTarget(runningApplications(), target)) {
        return *running;
    }
    return gio::launch(target, request.arguments);
}

bool AtspiWorkspace::terminate(int32_t pid, bool force) {
    {
        std::lock_guard lock(mutex_);
        if (std::none_of(applications_.begin(), applications_.end(),
                         [pid](const RunningApplication& app) { return app.pid == pid; })) {
            return false;
        }
    }
    return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

}  // namespace orvex
