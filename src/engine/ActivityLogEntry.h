#pragma once

#include <string>
#include <string_view>

#include "base/Clock.h"
#include "base/LogText.h"
#include "base/Uuid.h"

namespace orvex {

// One event of the engine's activity log (the engine calls it OXEngine::LogEntry), the list of
// recent events the user sees. Entries are values: once made they never change, and the log only
// ever adds or drops whole entries.
struct ActivityLogEntry {
    Uuid id;
    WallTime date{};
    // The name of the shortcut or action the event concerns, or a subsystem label ("Engine").
    std::string shortcutName;
    std::string message;
    bool isError = false;

    // An entry with a fresh identifier, dated `date`. The engine stamps entries on the thread that
    // reports the event, so the date is the moment it happened rather than when the main queue got
    // round to publishing it. The texts are redacted and capped as every log's are: the log is
    // shown, copied to the operator log and read by agents, and holds up to a thousand entries.
    static ActivityLogEntry make(std::string_view shortcutName, std::string_view message,
                                 bool isError, WallTime date) {
        return ActivityLogEntry{Uuid::random(), date, LogText::forEntry(shortcutName),
                                LogText::forEntry(message), isError};
    }

    bool operator==(const ActivityLogEntry&) const = default;
};

}  // namespace orvex
