#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "base/Clock.h"

namespace orvex::testing {

// One journal entry a test writes, `at` seconds into its day.
struct JournalRecord {
    WallTime at;
    const char* identifier;  // none: the entry names only its command
    const char* command;
    int priority;
    const char* unit;
    const char* message;
};

// Journal export text for the records, as journald would have written them; the
// systemd-journal-remote tool turns it into a journal file.
inline std::string journalExportText(const std::vector<JournalRecord>& records) {
    std::string text;
    int monotonic = 1000;
    int pid = 100;
    for (const JournalRecord& record : records) {
        const auto usec =
            std::chrono::duration_cast<std::chrono::microseconds>(record.at.time_since_epoch());
        text += "__REALTIME_TIMESTAMP=" + std::to_string(usec.count()) + "\n";
        text += "__MONOTONIC_TIMESTAMP=" + std::to_string(monotonic += 1000) + "\n";
        text += "_BOOT_ID=0123456789abcdef0123456789abcdef\n";
        if (record.identifier != nullptr) {
            text += std::string("SYSLOG_IDENTIFIER=") + record.identifier + "\n";
        }
        text += std::string("_COMM=") + record.command + "\n";
        text += "_PID=" + std::to_string(pid++) + "\n";
        text += "PRIORITY=" + std::to_string(record.priority) + "\n";
        text += std::string("_SYSTEMD_USER_UNIT=") + record.unit + "\n";
        text += std::string("MESSAGE=") + record.message + "\n\n";
    }
    return text;
}

}  // namespace orvex::testing
