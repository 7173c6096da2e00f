/*
 * Answers a log query from the systemd journal. The predicate is parsed first, then the journal is
 * opened and probed for a readable entry, narrowed by index matches, and walked forward from the
 * start of the window. Each entry is built from journal fields and tested against the full
 * predicate, and a deque holds the newest up to the limit.
 */
#include "platform/linux/journal/JournalLogStore.h"

#include <systemd/sd-journal.h>

#include <cstring>
#include <deque>
#include <memory>

#include "platform/LogPredicate.h"

namespace orvex {
namespace {

using Journal = std::unique_ptr<sd_journal, decltype(&sd_journal_close)>;

// The data comes as "NAME=value" with a length and no terminating zero, and the journal owns it
// only until it is read again, so the value is copied out. "PRIORITY=6" is 10 bytes, its prefix 9,
// which leaves "6".
std::optional<std::string> field(sd_journal* journal, const char* name) {
    const void* data = nullptr;
    size_t length = 0;
    if (sd_journal_get_data(journal, name, &data, &length) < 0) {
        return std::nullopt;
    }
    const size_t prefix = std::strlen(name) + 1;  // "NAME="
    if (length < prefix) {
        return std::nullopt;
    }
    return std::string(static_cast<const char*>(data) + prefix, length - prefix);
}

int64_t usecSinceEpoch(WallTime time) {
    return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

LogEntry entryAt(sd_journal* journal, uint64_t realtime) {
    LogEntry entry;
    entry.date = WallTime(
        std::chrono::duration_cast<WallTime::duration>(std::chrono::microseconds(realtime)));
    entry.process =
        field(journal, "SYSLOG_IDENTIFIER").value_or(field(journal, "_COMM").value_or(""));
    const std::string pid =
        field(journal, "_PID").value_or(field(journal, "SYSLOG_PID").value_or("0"));
    // Text that is no number, or one too large for stol, gives pid 0 instead of failing the whole
    // query.
    try {
        entry.pid = static_cast<int32_t>(std::stol(pid));
    } catch (const std::exception&) {
        entry.pid = 0;
    }
    entry.subsystem =
        field(journal, "_SYSTEMD_USER_UNIT").value_or(field(journal, "_SYSTEMD_UNIT").value_or(""));
    // Only a single digit is taken: "4" gives "notice", while a missing or longer value counts as
    // 6, "info".
    const std::string priority = field(journal, "PRIORITY").value_or("6");
    entry.level = JournalLogStore::levelOfPriority(
        priority.size() == 1 && std::isdigit(priority[0]) ? priority[0] - '0' : 6);
    entry.message = field(journal, "MESSAGE").value_or("");
    return entry;
}

}  // namespace

std::string JournalLogStore::levelOfPriority(int priority) {
    if (priority <= 2) {
        return "fault";
    }
    switch (priority) {
        case 3:
            return "error";
        case 4:
        case 5:
            return "notice";
        case 6:
            return "info";
        default:
            return "debug";
    }
}

std::vector<LogEntry> JournalLogStore::query(const LogQuery& query) {
    const LogPredicate predicate = LogPredicate::parse(query.predicate);
    sd_journal* opened = nullptr;
    int result = 0;
    if (files_) {
        // All paths are stored before any c_str() is taken, since a growing vector moves its
        // strings and would leave earlier pointers dangling.
        std::vector<std::string> paths;
        std::vector<const char*> names;
        for (const auto& file : *files_) {
            paths.push_back(file.string());
        }
        for (const auto& path : paths) {
            names.push_back(path.c_str());
        }
        names.push_back(nullptr);
        result = sd_journal_open_files(&opened, names.data(), 0);
    } else {
        result = sd_journal_open(&opened, SD_JOURNAL_LOCAL_ONLY);
    }
    if (result < 0) {
        throw LogStoreError(LogStoreError::Kind::unavailable,
                            std::string("The journal cannot be opened: ") + std::strerror(-result));
    }
    const Journal journal(opened, &sd_journal_close);
    // Probed before any match is added: afterwards, a process without entries would look like an
    // unreadable journal.
    if (sd_journal_seek_head(journal.get()) < 0 || sd_journal_next(journal.get()) <= 0) {
        throw LogStoreError(LogStoreError::Kind::unavailable,
                            "The journal holds no entry this user may read");
    }
    if (const std::string* process = predicate.requiredProcess()) {
        // The journal's index finds the process's entries without reading every other one.
        sd_journal_add_match(journal.get(), ("SYSLOG_IDENTIFIER=" + *process).c_str(), 0);
        // Without the disjunction, matches on two different fields must both hold. Entries found
        // by command name alone may still carry another identifier, which predicate.matches sorts
        // out below.
        sd_journal_add_disjunction(journal.get());
        sd_journal_add_match(journal.get(), ("_COMM=" + *process).c_str(), 0);
    }
    // A time before 1970 is raised to 0, as a negative value cast to unsigned would seek far into
    // the future.
    sd_journal_seek_realtime_usec(
        journal.get(), static_cast<uint64_t>(std::max<int64_t>(0, usecSinceEpoch(query.since))));
    const int64_t until = usecSinceEpoch(query.until);
    std::deque<LogEntry> found;
    while (sd_journal_next(journal.get()) > 0) {
        uint64_t realtime = 0;
        if (sd_journal_get_realtime_usec(journal.get(), &realtime) < 0) {
            continue;
        }
        if (static_cast<int64_t>(realtime) > until) {
            break;
        }
        if (static_cast<int64_t>(realtime) < usecSinceEpoch(query.since)) {
            continue;
        }
        LogEntry entry = entryAt(journal.get(), realtime);
        if (!predicate.matches(entry)) {
            continue;
        }
        found.push_back(std::move(entry));
        // Only the newest are kept, so a wide window costs no more memory than the limit.
        if (found.size() > query.limit) {
            found.pop_front();
        }
    }
    return {std::make_move_iterator(found.begin()), std::make_move_iterator(found.end())};
}

}  // namespace orvex
