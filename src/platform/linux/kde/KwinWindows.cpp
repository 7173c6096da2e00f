#include "platform/linux/kde/KwinWindows.h"

#include <signal.h>
#include <sys/stat.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/linux/dbus/BusConnection.h"
#include "platform/linux/gio/DesktopEntries.h"
#include "platform/linux/x11/ApplicationChanges.h"

namespace orvex::kde {
namespace {

constexpr const char* kObjectPath = "/org/orvex/KWinWindows";
constexpr const char* kInterface = "org.orvex.KWinWindows";
constexpr const char* kKwin = "org.kde.KWin";
// The script's reports: kind, window id, class, title, and the numbers "pid x y width height
// minimised" in one field (KWin's callDBus passes at most nine arguments).
constexpr size_t kReportFields = 5;

// The script that follows the windows. KWin converts the script's numbers to D-Bus types of its
// own choosing, so every field travels as text.
std::string reporterScript(const std::string& service) {
    const std::string call = "callDBus(\"" + service + "\", \"" + kObjectPath + "\", \"" +
                             kInterface + "\", \"Report\", ";
    return R"JS((function () {
function send(kind, w) {
    if (!w) {
        )JS" +
           call +
           R"JS(kind, "", "", "", "0 0 0 0 0 false");
        return;
    }
    const g = w.frameGeometry;
    )JS" + call +
           R"JS(kind, w.internalId.toString(), String(w.resourceClass), String(w.caption),
        [w.pid, g.x, g.y, g.width, g.height, w.minimized].join(" "));
}
function follow(w) {
    if (!w || !(w.normalWindow || w.dialog)) {
        return false;
    }
    w.captionChanged.connect(function () { send("changed", w); });
    w.frameGeometryChanged.connect(function () { send("changed", w); });
    w.minimizedChanged.connect(function () { send("changed", w); });
    return true;
}
const area = workspace.virtualScreenGeometry;
)JS" + call +
           R"JS("screen", "", "", "", ["0", area.x, area.y, area.width, area.height, "false"].join(" "));
workspace.clientList().forEach(function (w) { if (follow(w)) { send("added", w); } });
send("activated", workspace.activeClient);
workspace.clientAdded.connect(function (w) { if (follow(w)) { send("added", w); } });
workspace.clientRemoved.connect(function (w) { send("removed", w); });
workspace.clientActivated.connect(function (w) { send("activated", w); });
})();
)JS";
}

// KWin's window ids are UUIDs in braces; anything else never reaches a script.
bool isWindowUuid(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c)) || c == '-' || c == '{' || c == '}';
    });
}

std::string integerText(double value) {
    return std::to_string(static_cast<long long>(value));
}

}  // namespace

// sd-bus's method handler, which passes the windows as its user data.
struct KwinWindowsCalls {
    static int report(sd_bus_message* message, void* windows, sd_bus_error*) {
        std::vector<std::string> fields;
        const char* field = nullptr;
        while (fields.size() < kReportFields &&
               sd_bus_message_read_basic(message, 's', &field) > 0) {
            fields.emplace_back(field);
        }
        if (fields.size() == kReportFields) {
            static_cast<KwinWindows*>(windows)->report(fields);
        }
        return sd_bus_reply_method_return(message, "");
    }
};

namespace {

const sd_bus_vtable kVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Report", "sssss", "", &KwinWindowsCalls::report, 0),
    SD_BUS_VTABLE_END,
};

}  // namespace

std::shared_ptr<KwinWindows> KwinWindows::connect(RunLoop& loop, std::string& why) {
    auto windows = std::shared_ptr<KwinWindows>(new KwinWindows(loop));
    return windows->open(why) ? windows : nullptr;
}

KwinWindows::KwinWindows(RunLoop& loop) : loop_(loop) {}

KwinWindows::~KwinWindows() {
    if (bus_) {
        bus_->run([this](sd_bus*) {
            unloadScript(lastActionName_);
            unloadScript(reporterName_);
        });
        bus_.reset();
    }
    std::error_code ignored;
    std::filesystem::remove_all(scriptFolder_, ignored);
}

bool KwinWindows::open(std::string& why) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || *runtime == '\0') {
        why =
            "XDG_RUNTIME_DIR is not set, and KWin's scripts must live in a folder only the user "
            "can enter";
        return false;
    }
    try {
        bus_ = std::make_unique<BusConnection>(BusConnection::Bus::session, std::nullopt);
    } catch (const BusConnectionError& error) {
        why = std::string("the session bus does not answer: ") + error.what();
        return false;
    }
    const char* unique = nullptr;
    if (sd_bus_get_unique_name(bus_->bus(), &unique) < 0 ||
        sd_bus_add_object_vtable(bus_->bus(), nullptr, kObjectPath, kInterface, kVtable, this) <
            0) {
        why = "cannot serve the window reports on the session bus";
        return false;
    }
    // The runtime folder is the user's alone; KWin, running as the user, reads the scripts.
    scriptFolder_ = std::filesystem::path(runtime) / ("orvex-kwin-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(scriptFolder_, error);
    ::chmod(scriptFolder_.c_str(), 0755);
    reporterName_ = "orvex-windows-" + std::to_string(::getpid());
    bus_->start();
    bus_->run([&](sd_bus*) {
        unloadScript(reporterName_);
        runScript(reporterName_, reporterScript(unique), why);
    });
    return why.empty();
}

std::string KwinWindows::runScript(const std::string& name, const std::string& source,
                                   std::string& why) {
    const std::filesystem::path file = scriptFolder_ / (name + ".js");
    {
        std::ofstream out(file, std::ios::trunc);
        out << source;
        if (!out) {
            why = "cannot write KWin's script " + file.string();
            return {};
        }
    }
    ::chmod(file.c_str(), 0644);
    sd_bus* bus = bus_->bus();
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int32_t id = -1;
    const bool loaded =
        sd_bus_call_method(bus, kKwin, "/Scripting", "org.kde.kwin.Scripting", "loadScript", &error,
                           &reply, "ss", file.c_str(), name.c_str()) >= 0 &&
        sd_bus_message_read(reply, "i", &id) >= 0 && id >= 0;
    sd_bus_message_unref(reply);
    if (!loaded) {
        why = "KWin's scripting (org.kde.KWin /Scripting) did not load the script: " +
              std::string(error.message != nullptr ? error.message : "it answered no id");
        sd_bus_error_free(&error);
        return {};
    }
    sd_bus_error_free(&error);
    if (sd_bus_call_method(bus, kKwin, "/Scripting", "org.kde.kwin.Scripting", "start", &error,
                           nullptr, "") < 0) {
        why = "KWin's scripting did not start the script: " +
              std::string(error.message != nullptr ? error.message : "no answer");
    }
    sd_bus_error_free(&error);
    return name;
}

void KwinWindows::unloadScript(const std::string& name) {
    if (name.empty()) {
        return;
    }
    sd_bus_call_method(bus_->bus(), kKwin, "/Scripting", "org.kde.kwin.Scripting", "unloadScript",
                       nullptr, nullptr, "s", name.c_str());
}

void KwinWindows::runOnWindow(const std::string& uuid, const std::string& body) {
    if (!isWindowUuid(uuid)) {
        throw WindowServerError(WindowServerError::Kind::windowNotFound, "no such window");
    }
    const std::string source =
        "(function () {\nconst w = workspace.clientList().find(function (c) { return "
        "c.internalId.toString() === \"" +
        uuid + "\"; });\nif (w) {\n" + body + "\n}\n})();\n";
    std::string why;
    bus_->run([&](sd_bus*) {
        // The last action script has run by now; its file is rewritten under a new name.
        unloadScript(lastActionName_);
        lastActionName_ = runScript(
            "orvex-action-" + std::to_string(::getpid()) + "-" + std::to_string(++actions_), source,
            why);
    });
    if (!why.empty()) {
        throw WindowServerError(WindowServerError::Kind::failed, why);
    }
}

void KwinWindows::report(const std::vector<std::string>& fields) {
    const std::string& kind = fields[0];
    const std::string& uuid = fields[1];
    std::istringstream numbers(fields[4]);
    double pid = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    std::string minimized;
    numbers >> pid >> x >> y >> width >> height >> minimized;
    std::lock_guard lock(mutex_);
    if (kind == "screen") {
        screen_ = makeRect(x, y, width, height);
        return;
    }
    auto known = std::find_if(windows_.begin(), windows_.end(),
                              [&uuid](const Window& window) { return window.uuid == uuid; });
    if (kind == "removed") {
        if (known != windows_.end()) {
            windows_.erase(known);
        }
        if (activeUuid_ == uuid) {
            activeUuid_.reset();
        }
    } else if (kind == "activated") {
        // KWin may activate a window before it reports it added.
        activeUuid_ = uuid.empty() ? std::nullopt : std::optional<std::string>(uuid);
        if (known != windows_.end()) {
            std::rotate(windows_.begin(), known, known + 1);
        }
    } else if (kind == "added" || kind == "changed") {
        if (known == windows_.end()) {
            if (kind == "changed") {
                return;
            }
            Window added;
            added.uuid = uuid;
            added.id = nextId_++;
            // The active window leads the list; a new one that is not active goes behind it.
            known = activeUuid_ == uuid ? windows_.insert(windows_.begin(), added)
                                        : windows_.insert(windows_.end(), added);
        }
        known->windowClass = fields[2];
        known->title = fields[3];
        known->pid = static_cast<int32_t>(pid);
        known->frame = makeRect(x, y, width, height);
        known->minimized = minimized == "true";
    }
    // The applications' notifications, on the main loop.
    std::vector<RunningApplication> after = applicationsLocked();
    auto changes = x11::applicationChanges(published_, after);
    published_ = std::move(after);
    if (changes.empty()) {
        return;
    }
    std::weak_ptr<KwinWindows> weak = weak_from_this();
    loop_.post([weak, changes = std::move(changes)] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        for (const x11::ApplicationChange& change : changes) {
            switch (change.kind) {
                case x11::ApplicationChange::Kind::launched:
                    self->onApplicationLaunched.emit(change.application);
                    break;
                case x11::ApplicationChange::Kind::deactivated:
                    self->onApplicationDeactivated.emit(change.application);
                    break;
                case x11::ApplicationChange::Kind::activated:
                    self->onApplicationActivated.emit(change.application);
                    break;
                case x11::ApplicationChange::Kind::terminated:
                    self->onApplicationTerminated.emit(change.application);
                    break;
            }
        }
    });
}

std::vector<RunningApplication> KwinWindows::applicationsLocked() const {
    // Launch order is the order of each process's first window.
    std::vector<const Window*> byAge;
    for (const Window& window : windows_) {
        byAge.push_back(&window);
    }
    std::sort(byAge.begin(), byAge.end(),
              [](const Window* a, const Window* b) { return a->id < b->id; });
    int32_t activePid = 0;
    for (const Window& window : windows_) {
        if (window.uuid == activeUuid_) {
            activePid = window.pid;
        }
    }
    std::vector<RunningApplication> applications;
    for (const Window* window : byAge) {
        auto existing = std::find_if(
            applications.begin(), applications.end(),
            [window](const RunningApplication& app) { return app.pid == window->pid; });
        if (existing == applications.end()) {
            RunningApplication application;
            application.pid = window->pid;
            application.name = window->windowClass;
            application.windowClasses = {window->windowClass};
            application.isActive = window->pid == activePid;
            application.isHidden = true;
            applications.push_back(application);
            existing = applications.end() - 1;
        }
        existing->isHidden = existing->isHidden && window->minimized;
    }
    return applications;
}

std::vector<RunningApplication> KwinWindows::runningApplications() const {
    std::lock_guard lock(mutex_);
    return applicationsLocked();
}

std::optional<RunningApplication> KwinWindows::frontmostApplication() const {
    for (const RunningApplication& application : runningApplications()) {
        if (application.isActive) {
            return application;
        }
    }
    return std::nullopt;
}

std::optional<std::string> KwinWindows::applicationPath(const std::string& bundleIdentifier) const {
    if (const auto entry = gio::DesktopEntries::find(bundleIdentifier)) {
        return entry->filename;
    }
    return std::nullopt;
}

void KwinWindows::openURL(const std::string& url) {
    try {
        gio::DesktopEntries::openWithDefaultHandler(url);
    } catch (const gio::LaunchError& error) {
        throw WorkspaceError(WorkspaceError::Kind::cannotOpenURL,
                             "cannot open " + url + ": " + error.what());
    }
}

RunningApplication KwinWindows::openApplication(const OpenApplicationRequest& request) {
    std::optional<gio::DesktopEntry> entry;
    std::string program;
    const std::string name = request.path.value_or(request.bundleIdentifier.value_or(""));
    if (request.path && !request.path->ends_with(".desktop") &&
        ::access(request.path->c_str(), X_OK) == 0) {
        program = *request.path;
    } else if (!name.empty()) {
        entry = gio::DesktopEntries::find(name);
    }
    if (!entry && program.empty()) {
        throw WorkspaceError(
            WorkspaceError::Kind::applicationNotFound,
            name.empty() ? "no application was named" : "no application answers to " + name);
    }
    // An application already running comes forward instead: its windows' class names its entry.
    if (entry) {
        for (const RunningApplication& running : runningApplications()) {
            for (const std::string& windowClass : running.windowClasses) {
                if (windowClass == entry->id || windowClass == entry->startupWMClass) {
                    if (request.activate) {
                        activate(running.pid);
                    }
                    return running;
                }
            }
        }
    }
    RunningApplication application;
    try {
        application.pid = entry ? gio::DesktopEntries::launch(*entry, request.arguments)
                                : gio::DesktopEntries::spawn(program, request.arguments);
    } catch (const gio::LaunchError& error) {
        throw WorkspaceError(WorkspaceError::Kind::launchFailed,
                             "cannot launch " + name + ": " + error.what());
    }
    application.path = entry ? entry->filename : program;
    application.name = entry ? entry->name : program.substr(program.rfind('/') + 1);
    return application;
}

bool KwinWindows::activate(int32_t pid) {
    std::string uuid;
    {
        std::lock_guard lock(mutex_);
        for (const Window& window : windows_) {
            if (window.pid == pid) {
                uuid = window.uuid;
                break;
            }
        }
    }
    if (uuid.empty()) {
        return false;
    }
    runOnWindow(uuid, "workspace.activeClient = w;");
    return true;
}

bool KwinWindows::hide(int32_t pid) {
    std::vector<std::string> uuids;
    {
        std::lock_guard lock(mutex_);
        for (const Window& window : windows_) {
            if (window.pid == pid) {
                uuids.push_back(window.uuid);
            }
        }
    }
    for (const std::string& uuid : uuids) {
        runOnWindow(uuid, "w.minimized = true;");
    }
    return !uuids.empty();
}

bool KwinWindows::terminate(int32_t pid, bool force) {
    {
        std::lock_guard lock(mutex_);
        if (std::none_of(windows_.begin(), windows_.end(),
                         [pid](const Window& window) { return window.pid == pid; })) {
            return false;
        }
    }
    return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

WindowInfo KwinWindows::infoOf(const Window& window) {
    WindowInfo info;
    info.id = window.id;
    info.ownerPid = window.pid;
    info.ownerName = window.windowClass;
    info.title = window.title;
    info.frame = window.frame;
    info.isMinimized = window.minimized;
    info.isOnScreen = !window.minimized;
    return info;
}

std::vector<WindowInfo> KwinWindows::windows(bool onScreenOnly) const {
    std::lock_guard lock(mutex_);
    std::vector<WindowInfo> infos;
    for (const Window& window : windows_) {
        if (!onScreenOnly || !window.minimized) {
            infos.push_back(infoOf(window));
        }
    }
    return infos;
}

std::optional<WindowInfo> KwinWindows::window(WindowId id) const {
    std::lock_guard lock(mutex_);
    for (const Window& window : windows_) {
        if (window.id == id) {
            return infoOf(window);
        }
    }
    return std::nullopt;
}

std::string KwinWindows::uuidOf(WindowId id) const {
    std::lock_guard lock(mutex_);
    for (const Window& window : windows_) {
        if (window.id == id) {
            return window.uuid;
        }
    }
    throw WindowServerError(WindowServerError::Kind::windowNotFound,
                            "no window has the id " + std::to_string(id));
}

std::optional<std::string> KwinWindows::kwinHandleOf(WindowId id) const {
    try {
        return uuidOf(id);
    } catch (const WindowServerError&) {
        return std::nullopt;
    }
}

void KwinWindows::setFrame(WindowId id, const Rect& frame) {
    runOnWindow(uuidOf(id), "w.frameGeometry = {x: " + integerText(frame.origin.x) +
                                ", y: " + integerText(frame.origin.y) +
                                ", width: " + integerText(frame.size.width) +
                                ", height: " + integerText(frame.size.height) + "};");
}

void KwinWindows::raise(WindowId id) {
    uuidOf(id);
    throw WindowServerError(WindowServerError::Kind::failed,
                            "KWin's scripting cannot raise a window without activating it");
}

void KwinWindows::minimize(WindowId id) {
    runOnWindow(uuidOf(id), "w.minimized = true;");
}

void KwinWindows::close(WindowId id) {
    runOnWindow(uuidOf(id), "w.closeWindow();");
}

std::vector<ScreenInfo> KwinWindows::screens() const {
    std::lock_guard lock(mutex_);
    if (!screen_) {
        return {};
    }
    return {ScreenInfo{*screen_, *screen_, 1.0}};
}

}  // namespace orvex::kde
