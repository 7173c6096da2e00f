#pragma once

#include <string>
#include <vector>

#include "platform/LogStore.h"

namespace orvex {

// The filter of a log query: `field op "value"` clauses joined by AND, where field is process,
// subsystem, category, level, message or eventMessage (the message again) and op is ==, !=,
// CONTAINS or BEGINSWITH. Every log store reads its filters this way, so a filter means the same
// on the simulated desktop as on the machine's journal.
class LogPredicate {
  public:
    // Throws LogStoreError (invalidPredicate) for text it cannot read. Empty text matches all.
    static LogPredicate parse(const std::string& text);

    bool matches(const LogEntry& entry) const;
    // The value that process must equal, when a clause says so (a store can ask its index).
    const std::string* requiredProcess() const;

  private:
    struct Clause {
        std::string field;
        std::string op;
        std::string value;
    };
    std::vector<Clause> clauses_;
};

}  // namespace orvex
