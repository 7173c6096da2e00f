#pragma once

#include <sys/types.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "base/Paths.h"

namespace orvex {

// The earlier applications of the same maker, the classic edition of Orvex and Nebo, seen from
// this one. They grab the same hotkeys as the engine, so the two must not run at once.
//
// On Linux an earlier application runs when a process of this user, other than this one, on the
// same display (the DISPLAY its environment started with equals ours, both unset counting as
// equal), was started from one of their desktop entries (launchers record the entry in the
// process's GIO_LAUNCHED_DESKTOP_FILE) or runs a program file named as one of their
// executables. Hotkeys are grabbed per display, so one on another display competes for none of
// ours. Their data folders (LegacyPlistReader) only say that they were used here once; that
// alone stops nothing. Stateless; any thread.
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

    // Shown by a daemon that will not start beside the earlier application.
    static constexpr const char* kLaunchConflictTitle = "Quit Classic Orvex First";
    static constexpr const char* kLaunchConflictText =
        "Orvex Pro and the previous Orvex app cannot run at the same time. They would compete "
        "for the same hotkeys and cause unpredictable behavior.\n\nPlease quit Orvex (or Nebo) "
        "from the menu bar, then open Orvex Pro again.";
    static constexpr const char* kLaunchConflictButton = "Quit Orvex Pro";
    // Shown when the engine does not start, or the earlier application starts later.
    static constexpr const char* kConflictTitle = "Classic Orvex Is Still Running";
    static constexpr const char* kConflictText =
        "Orvex Pro cannot run hotkeys while the previous Orvex (or Nebo) is still active.\n\nQuit "
        "the classic app from its menu bar, then choose Start Engine in Orvex Pro.";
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

    // The first process of an earlier application that runs now, or none.
    static std::optional<RunningApp> findRunningLegacyApp();
    static bool isLegacyOrvexRunning() { return findRunningLegacyApp().has_value(); }
};

}  // namespace orvex
