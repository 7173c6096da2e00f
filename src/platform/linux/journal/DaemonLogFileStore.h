#pragma once

#include <filesystem>
#include <memory>

#include "platform/LogStore.h"

namespace orvex {

// The daemon's own debug log ("orvex_debug.log" and the generation moved aside before it) read as
// a log store, for machines whose journal cannot be read: each "[2026-01-01T00:00:00Z] message"
// line is an entry of the process "orvexd" at level "info". Lines that are not such lines are
// skipped. Safe from any thread; a query reads the files afresh.
class DaemonLogFileStore final : public LogStore {
  public:
    explicit DaemonLogFileStore(std::filesystem::path logsFolder)
        : folder_(std::move(logsFolder)) {}

    // Throws LogStoreError: unavailable when neither file exists, invalidPredicate for a filter
    // it cannot read.
    std::vector<LogEntry> query(const LogQuery& query) override;

  private:
    std::filesystem::path folder_;
};

// The journal when it can be read, else the daemon's own log files.
class FallbackLogStore final : public LogStore {
  public:
    FallbackLogStore(std::shared_ptr<LogStore> primary, std::shared_ptr<LogStore> fallback)
        : primary_(std::move(primary)), fallback_(std::move(fallback)) {}

    std::vector<LogEntry> query(const LogQuery& query) override;

  private:
    std::shared_ptr<LogStore> primary_;
    std::shared_ptr<LogStore> fallback_;
};

}  // namespace orvex
