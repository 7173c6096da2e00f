#pragma once

#include <optional>
#include <string>
#include <vector>

namespace orvex::gio {

// What a desktop entry says about the application it starts, read once from GIO.
struct DesktopEntry {
    std::string id;        // the desktop id without ".desktop" ("org.example.Tool")
    std::string name;      // Name, localized for the session's language
    std::string filename;  // the entry's file
    std::string startupWMClass;
    std::string executable;      // the program Exec names, as written
    std::string executablePath;  // that program found on PATH, or empty
    bool noDisplay = false;
    bool operator==(const DesktopEntry&) const = default;
};

// What is known of a running process that owns windows.
struct ProcessIdentity {
    std::vector<std::string> wmClasses;  // WM_CLASS of its windows: instance and class names
    std::string executablePath;          // /proc/PID/exe
    std::string commandPath;             // its argv[0]
};

// Which entry describes the process, if any. The window class the entry declares
// (StartupWMClass) is the strongest sign, then a desktop id equal to a window class (any case),
// then the program: the same executable file, or the same program name. Among entries that match
// alike, one shown in menus wins over a hidden one, then the first in `entries`.
std::optional<size_t> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                        const ProcessIdentity& process);

// "org.example.Tool" for "org.example.Tool.desktop" and for "org.example.Tool".
std::string desktopIdWithoutSuffix(const std::string& id);

}  // namespace orvex::gio
