#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/ApplicationIdentity.h"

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
    // The words of Exec after the program ("--preferences", "%U").
    std::vector<std::string> arguments{};
    bool operator==(const DesktopEntry&) const = default;

    // Whether Exec starts the program itself, handing it at most the files or addresses it is
    // opened with, rather than one of its side doors ("mousepad --preferences").
    bool launchesProgramItself() const;
};

// What is known of a running process that owns windows.
struct ProcessIdentity {
    std::vector<std::string> wmClasses;  // WM_CLASS of its windows: instance and class names
    std::string executablePath;          // /proc/PID/exe
    std::string commandPath;             // its argv[0]
};

// Which entry describes the process, if any. The window class the entry declares
// (StartupWMClass) is the strongest sign, then a desktop id equal to a window class (any case; the
// last part of a reverse-domain id will do: "org.xfce.mousepad" for "Mousepad"), then the
// program: the same executable file, or the same program name. Among entries that match alike,
// one that launches the program itself wins over one that opens a side door of it, one shown in
// menus over a hidden one, then the first in `entries`.
std::optional<size_t> matchDesktopEntry(const std::vector<DesktopEntry>& entries,
                                        const ProcessIdentity& process);

// What the entry tells of its application before it runs: its id and file, the program its Exec
// starts and the window class it declares.
ApplicationIdentity identityOf(const DesktopEntry& entry);

// "org.example.Tool" for "org.example.Tool.desktop" and for "org.example.Tool".
std::string desktopIdWithoutSuffix(const std::string& id);

}  // namespace orvex::gio
