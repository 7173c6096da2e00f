/*
 * Turns process ids, window classes and open requests into RunningApplication and LaunchTarget
 * values, joining what /proc tells with the desktop entries. For a process, identifyProcess
 * gathers its traces, looks for a matching entry and lets learnFromWindow add what was observed.
 * For a request, launchTargetOf resolves the target, which runningTarget can look for among
 * running applications and launch can start. Failures to launch or open, reported as LaunchError,
 * leave here as WorkspaceError. No state is kept between calls, so /proc and the entries are
 * consulted afresh.
 */
#include "platform/linux/gio/ProcessApplication.h"

#include <unistd.h>

#include <algorithm>
#include <fstream>

#include "platform/linux/gio/DesktopEntries.h"

namespace orvex::gio {
namespace {

std::string readLink(const std::string& path) {
    char buffer[4096];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink writes no terminating null, so the string is built from the returned length. A
    // failure, such as a process that has ended, gives an empty string.
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

std::string firstArgument(int32_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string argument;
    // The kernel separates the arguments in cmdline with null bytes, so reading up to the first
    // one yields argv[0] even when it contains spaces. An unreadable file yields an empty string.
    std::getline(file, argument, '\0');
    return argument;
}

std::string commandName(int32_t pid) {
    // Linux cuts this name to 15 characters, which makes it a name to show rather than one to
    // match programs by.
    std::ifstream file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(file, name);
    return name;
}

void addMissing(std::vector<std::string>& list, const std::string& item) {
    if (!item.empty() && std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

}  // namespace

RunningApplication applicationFromEntry(const DesktopEntry& entry, int32_t pid) {
    RunningApplication application;
    application.pid = pid;
    application.name = entry.name;
    application.bundleIdentifier = entry.id;
    application.path = entry.filename;
    // A local copy, so its lists can be moved out without touching the entry.
    ApplicationIdentity identity = identityOf(entry);
    application.programs = std::move(identity.programs);
    application.windowClasses = std::move(identity.windowClasses);
    return application;
}

RunningApplication identifyProcess(int32_t pid, const std::vector<std::string>& windowClasses) {
    const std::string proc = "/proc/" + std::to_string(pid);
    // Filled by position: the order must follow the fields of ProcessIdentity.
    ProcessIdentity identity{windowClasses, readLink(proc + "/exe"), firstArgument(pid)};
    const std::vector<DesktopEntry> entries = DesktopEntries::all();
    if (const auto index = matchDesktopEntry(entries, identity)) {
        RunningApplication application = applicationFromEntry(entries[*index], pid);
        // What the entry declares and what really runs can differ: for a script, the entry may
        // give "/usr/bin/tool" while exe gives "/usr/bin/python3", and both end up in the list.
        learnFromWindow(application, pid, windowClasses);
        return application;
    }
    // An application without an entry goes by its window class, and is found by its program.
    RunningApplication application;
    application.pid = pid;
    // WM_CLASS gives the instance name first and the class name second, so index 1 needs two
    // items. With fewer, the kernel's command name is used.
    if (windowClasses.size() > 1) {
        application.name = windowClasses[1];
    } else if (const std::string name = commandName(pid); !name.empty()) {
        application.name = name;
    }
    if (!identity.executablePath.empty()) {
        application.path = identity.executablePath;
    }
    learnFromWindow(application, pid, windowClasses);
    return application;
}

// Only adds, so what the entry declared stays in front, and repeating the call with the same
// window adds nothing twice. An unreadable exe link arrives as an empty string, which addMissing
// drops.
void learnFromWindow(RunningApplication& application, int32_t pid,
                     const std::vector<std::string>& windowClasses) {
    // A window shows that the process runs its own program by now, whatever started it.
    addMissing(application.programs, readLink("/proc/" + std::to_string(pid) + "/exe"));
    for (const std::string& windowClass : windowClasses) {
        addMissing(application.windowClasses, windowClass);
    }
}

LaunchTarget launchTargetOf(const OpenApplicationRequest& request) {
    LaunchTarget target;
    // A path takes precedence over an identifier, and one that leads nowhere throws without trying
    // the identifier.
    if (request.path) {
        if (request.path->ends_with(".desktop")) {
            target.entry = DesktopEntries::find(*request.path);
        } else if (::access(request.path->c_str(), X_OK) == 0) {
            target.program = *request.path;
        }
        // Both branches above meet here when they find nothing. Past this point exactly one of
        // entry and program is filled, which launch relies on to choose between them.
        if (!target.entry && target.program.empty()) {
            throw WorkspaceError(WorkspaceError::Kind::applicationNotFound,
                                 "no application at " + *request.path);
        }
    } else if (request.bundleIdentifier) {
        target.entry = DesktopEntries::find(*request.bundleIdentifier);
        if (!target.entry) {
            throw WorkspaceError(WorkspaceError::Kind::applicationNotFound,
                                 "no application has the identifier " + *request.bundleIdentifier);
        }
    } else {
        throw WorkspaceError(WorkspaceError::Kind::applicationNotFound, "no application was named");
    }
    return target;
}

RunningApplication launch(const LaunchTarget& target, const std::vector<std::string>& arguments) {
    int32_t pid = 0;
    try {
        // The pid stays 0 for an entry started over D-Bus and is passed on like that.
        pid = target.entry ? DesktopEntries::launch(*target.entry, arguments)
                           : DesktopEntries::spawn(target.program, arguments);
    } catch (const LaunchError& error) {
        throw WorkspaceError(WorkspaceError::Kind::launchFailed,
                             "cannot launch " + (target.entry ? target.entry->id : target.program) +
                                 ": " + error.what());
    }
    if (target.entry) {
        return applicationFromEntry(*target.entry, pid);
    }
    RunningApplication application;
    application.pid = pid;
    application.path = target.program;
    // For "/usr/bin/tool" the last slash is at 8, so the name starts at 9. Without a slash, npos +
    // 1 wraps to 0 and the whole text is the name.
    application.name = target.program.substr(target.program.rfind('/') + 1);
    return application;
}

std::optional<RunningApplication> runningTarget(const std::vector<RunningApplication>& running,
                                                const LaunchTarget& target) {
    const std::string& path = target.path();
    const std::string identifier = target.identifier();
    for (const RunningApplication& application : running) {
        // Either sign is enough. A program target has an empty identifier, which must not count as
        // a match.
        if ((!path.empty() && namesApplication(path, application.identity())) ||
            (!identifier.empty() && application.bundleIdentifier == identifier)) {
            return application;
        }
    }
    return std::nullopt;
}

void openURLWithDefaultHandler(const std::string& url) {
    try {
        DesktopEntries::openWithDefaultHandler(url);
    } catch (const LaunchError& error) {
        throw WorkspaceError(WorkspaceError::Kind::cannotOpenURL,
                             "cannot open " + url + ": " + error.what());
    }
}

std::optional<std::string> entryPath(const std::string& bundleIdentifier) {
    // An unknown id gives no value here, whereas launchTargetOf throws for it.
    if (const auto entry = DesktopEntries::find(bundleIdentifier)) {
        return entry->filename;
    }
    return std::nullopt;
}

}  // namespace orvex::gio
