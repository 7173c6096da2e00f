#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// What tells an application apart from every other, gathered from what the desktop knows of it:
// its desktop entry, the programs it runs and the window class of its windows. A document names
// an application by any of these, as the user knows it ("/usr/bin/gedit", "gedit", "XTerm",
// "debian-xterm"), so every place that asks "is this that application?" asks it here, on the
// simulated desktop as on the real one.
struct ApplicationIdentity {
    // The desktop entry's id without ".desktop" ("org.gnome.gedit").
    std::optional<std::string> desktopId{};
    // Where the application is installed: its desktop entry file, or its program.
    std::optional<std::string> location{};
    // The program files it runs: the process's own, and the one its desktop entry starts.
    std::vector<std::string> programs{};
    // The instance and class names of its windows (WM_CLASS), or the class its entry declares.
    std::vector<std::string> windowClasses{};
};

// Whether `name` names the application. A path ending in ".desktop" names its desktop entry (the
// same file, or an entry of the same id); any other path names a program file, compared as the
// file it leads to (links resolved, so "/bin/sh" and "/usr/bin/sh" are one program). A name
// without a slash is compared, ignoring case, with the desktop id (".desktop" may follow it), the
// name of each program file and each window class. An empty name names nothing.
bool namesApplication(std::string_view name, const ApplicationIdentity& application);

}  // namespace orvex
