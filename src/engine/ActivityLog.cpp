/*
 * Adds entries at the front, so shrinking the deque from its back drops the oldest.
 */
#include "engine/ActivityLog.h"

#include <utility>

namespace orvex {

void ActivityLog::append(ActivityLogEntry entry) {
    entries_.push_front(std::move(entry));
    if (entries_.size() > kCapacity) {
        entries_.resize(kKeptAfterTrim);
    }
}

}  // namespace orvex
