#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Clock.h"

namespace orvex {

class LogStoreError : public std::runtime_error {
  public:
    enum class Kind { unavailable, invalidPredicate, failed };
    LogStoreError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

  private:
    Kind kind_;
};

struct LogEntry {
    WallTime date{};
    std::string process{};
    int32_t pid = 0;
    std::string subsystem{};
    std::string category{};
    std::string level{};  // "debug", "info", "notice", "error", "fault"
    std::string message{};
    bool operator==(const LogEntry&) const = default;
};

struct LogQuery {
    WallTime since{};
    WallTime until{};
    // A filter over the fields of LogEntry: comparisons such as process == "Finder" or
    // message CONTAINS "error", joined with AND. Empty matches everything.
    std::string predicate{};
    size_t limit = 100;
};

// The system's log of every process. Safe from any thread; a query blocks its caller.
class LogStore {
  public:
    virtual ~LogStore() = default;

    // Entries in time order, oldest first; when more match than the limit, the newest are kept.
    // Throws LogStoreError: invalidPredicate for a filter it cannot read, unavailable when there
    // is no log to read.
    virtual std::vector<LogEntry> query(const LogQuery& query) = 0;
};

}  // namespace orvex
