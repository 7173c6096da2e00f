#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Paths.h"

namespace orvex {

// The earlier applications of the same maker, the classic edition of Orvex and Nebo, seen from
// this one. Both could grab some of the same hotkeys as the engine.
//
// An earlier application counts only where it was installed: one of its data folders
// (LegacyPlistReader) holds one of its files. A program that merely has one of their names is
// somebody else's. It then runs when a process of this user, other than this one, on the same
// display (the DISPLAY its environment started with equals ours, both unset counting as equal),
// was started from one of their desktop entries (launchers record the entry in the process's
// GIO_LAUNCHED_DESKTOP_FILE) or runs a program file named as one of their executables. Hotkeys
// are grabbed per display, so one on another display competes for none of ours. Stateless; any
// thread.
struct LegacyAppDetector {
    // The desktop ids (without ".desktop") of the earlier applications.
    static constexpr std::array<const char*, 3> kBundleIdentifiers = {
        "com.fernwick.orvex", "com.fernwick.orvex.engine", "com.fernwick.nebo"};
    // The file names of their programs; compared exactly, so this product's "orvex" never counts.
    static constexpr std::array<const char*, 3> kExecutableNames = {"Orvex", "Orvex Engine",
                                                                    "Nebo"};

    // The lock one daemon per data home holds, in the local document folder.
    static constexpr const char* kInstanceLockFileName = "OrvexPro.instance.lock";
    // What a second start tells the daemon that runs, which then notes it.
    static constexpr const char* kHandoffNotification = "com.fernwick.orvexpro.handoff";

    // Shown when the earlier application runs beside the daemon. Nothing stops for it: the
    // desktop gives each hotkey to one program, and the engine names each one it cannot take.
    static constexpr const char* kConflictTitle = "The Earlier Orvex Is Running";
    static constexpr const char* kConflictText =
        "The previous Orvex (or Nebo) is running on this display. Where both use the same "
        "hotkey, the program that took it first acts; Orvex Pro names each hotkey it cannot take "
        "in its activity log.\n\nQuit the previous app to leave every hotkey to Orvex Pro.";
    static constexpr const char* kConflictButton = "OK";

    // A process of an earlier application, and what gave it away: its desktop id or program
    // name.
    struct RunningApp {
        pid_t pid = 0;
        std::string identity;
        bool operator==(const RunningApp&) const = default;
    };

    static std::filesystem::path instanceLockFile(const Paths& paths) {
        return paths.documentFolder() / kInstanceLockFileName;
    }

    // The first process of an earlier application installed in `paths` that runs now, or none.
    static std::optional<RunningApp> findRunningLegacyApp(const Paths& paths);
    static bool isLegacyOrvexRunning(const Paths& paths) {
        return findRunningLegacyApp(paths).has_value();
    }
};

}  // namespace orvex
