/*
 * Reads the moved-aside log and then the current one, turns each well-formed line into an entry,
 * and keeps the newest that pass the time window and the predicate. FallbackLogStore puts a second
 * store behind a first and turns to it on one kind of error alone.
 */
#include "platform/linux/journal/DaemonLogFileStore.h"

#include <deque>
#include <fstream>

#include "base/DateFormats.h"
#include "platform/LogPredicate.h"

namespace orvex {

std::vector<LogEntry> DaemonLogFileStore::query(const LogQuery& query) {
    const LogPredicate predicate = LogPredicate::parse(query.predicate);
    // The generation moved aside holds the older lines.
    const std::filesystem::path files[] = {folder_ / "orvex_debug.old.log",
                                           folder_ / "orvex_debug.log"};
    bool anyFile = false;
    std::deque<LogEntry> found;
    for (const auto& file : files) {
        std::ifstream in(file);
        if (!in) {
            continue;
        }
        anyFile = true;
        std::string line;
        while (std::getline(in, line)) {
            // For "[2026-01-01T00:00:00Z] started", close is 21: the date is the 20 characters
            // from index 1, the message starts at 23.
            const size_t close = line.find("] ");
            if (!line.starts_with('[') || close == std::string::npos) {
                continue;
            }
            const auto date = parseISO8601(std::string_view(line).substr(1, close - 1));
            if (!date || *date < query.since || *date > query.until) {
                continue;
            }
            LogEntry entry{.date = *date,
                           .process = "orvexd",
                           .level = "info",
                           .message = line.substr(close + 2)};
            if (predicate.matches(entry)) {
                found.push_back(std::move(entry));
                // Files and lines are read oldest first, so dropping the front keeps the newest
                // entries.
                if (found.size() > query.limit) {
                    found.pop_front();
                }
            }
        }
    }
    if (!anyFile) {
        throw LogStoreError(LogStoreError::Kind::unavailable,
                            "Neither the journal nor the daemon's log files can be read");
    }
    return {std::make_move_iterator(found.begin()), std::make_move_iterator(found.end())};
}

std::vector<LogEntry> FallbackLogStore::query(const LogQuery& query) {
    try {
        return primary_->query(query);
    } catch (const LogStoreError& error) {
        // Other errors, such as an invalid predicate, would recur in the fallback or be hidden by
        // it, so they reach the caller.
        if (error.kind() != LogStoreError::Kind::unavailable) {
            throw;
        }
        return fallback_->query(query);
    }
}

}  // namespace orvex
