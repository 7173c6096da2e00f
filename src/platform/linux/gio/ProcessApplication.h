#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Workspace.h"
#include "platform/linux/gio/DesktopEntryMatch.h"

namespace orvex::gio {

// How a process with windows becomes a running application, and how an application is opened:
// what every window system's workspace shares (X11's EWMH lists, sway's tree). Safe from any
// thread.

// The application as its entry describes it, until its process and windows tell more.
RunningApplication applicationFromEntry(const DesktopEntry& entry, int32_t pid);
// The application a process with windows of these classes (WM_CLASS, or a Wayland app id) is:
// by its desktop entry, else by its window class or its program's name.
RunningApplication identifyProcess(int32_t pid, const std::vector<std::string>& windowClasses);
// Adds the program the process runs and the window classes to what is known of the application.
void learnFromWindow(RunningApplication& application, int32_t pid,
                     const std::vector<std::string>& windowClasses);

// What a request to open an application names: a desktop entry, or else a program file.
struct LaunchTarget {
    std::optional<DesktopEntry> entry;
    std::string program;

    // The entry's file or the program, and the entry's id (empty for a program).
    const std::string& path() const { return entry ? entry->filename : program; }
    std::string identifier() const { return entry ? entry->id : std::string(); }
};
// Throws WorkspaceError (applicationNotFound) when the request names nothing that exists.
LaunchTarget launchTargetOf(const OpenApplicationRequest& request);
// Starts it; the application as known before its first window (pid 0 when it was started over
// D-Bus). Throws WorkspaceError (launchFailed).
RunningApplication launch(const LaunchTarget& target, const std::vector<std::string>& arguments);
// The first of `running` that runs the target, whether or not its entry started it.
std::optional<RunningApplication> runningTarget(const std::vector<RunningApplication>& running,
                                                const LaunchTarget& target);

// Throws WorkspaceError (cannotOpenURL).
void openURLWithDefaultHandler(const std::string& url);
// Where the entry with this id is.
std::optional<std::string> entryPath(const std::string& bundleIdentifier);

}  // namespace orvex::gio
