#pragma once

#include <filesystem>
#include <optional>
#include <vector>

#include "platform/LogStore.h"

namespace orvex {

// The systemd journal as the system's log: every entry this user may read, by time window and
// the fields of LogEntry. Process is the entry's syslog identifier (its command name when it
// has none), subsystem its systemd unit, level its priority (emergency to critical are "fault",
// error "error", warning and notice "notice", then "info" and "debug").
//
// Every query opens the journal afresh and blocks its caller; safe from any thread.
class JournalLogStore final : public LogStore {
  public:
    // The machine's journal, or only the given journal files (tests make their own).
    explicit JournalLogStore(std::optional<std::vector<std::filesystem::path>> files = std::nullopt)
        : files_(std::move(files)) {}

    // Throws LogStoreError: unavailable when there is no journal or it holds nothing this user
    // may read, invalidPredicate for a filter it cannot read.
    std::vector<LogEntry> query(const LogQuery& query) override;

    static std::string levelOfPriority(int priority);

  private:
    std::optional<std::vector<std::filesystem::path>> files_;
};

}  // namespace orvex
