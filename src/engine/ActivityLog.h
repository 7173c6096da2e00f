#pragma once

#include <cstddef>
#include <deque>

#include "engine/ActivityLogEntry.h"

namespace orvex {

// The engine's activity log: its entries, newest first, bounded so that a long-running engine
// never holds more than a thousand. It belongs to the main thread, which is the only one that
// publishes the log; other threads hand their entries to the main queue.
class ActivityLog {
  public:
    // The log may grow to this many entries; the entry after that triggers the trim.
    static constexpr std::size_t kCapacity = 1000;
    // How many of the newest entries a trim keeps. Dropping back well below the capacity means
    // the trim runs once every 501 appends instead of on every append once the log is full.
    static constexpr std::size_t kKeptAfterTrim = 500;

    // Puts `entry` first and trims the log when it has gone past its capacity.
    void append(ActivityLogEntry entry);

    // Newest first. A deque, so that putting an entry first does not move the thousand behind it.
    const std::deque<ActivityLogEntry>& entries() const { return entries_; }
    std::size_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }

    bool operator==(const ActivityLog&) const = default;

  private:
    std::deque<ActivityLogEntry> entries_;
};

}  // namespace orvex
