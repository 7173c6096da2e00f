#pragma once

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/Workspace.h"

namespace orvex::x11 {

// The running applications as a workspace last read them, for queries from any thread while the
// workspace's own thread replaces them whole.
class ApplicationSnapshot {
  public:
    std::vector<RunningApplication> all() const {
        std::lock_guard lock(mutex_);
        return applications_;
    }
    std::optional<RunningApplication> front() const {
        return first([](const RunningApplication& each) { return each.isActive; });
    }
    std::optional<RunningApplication> withPid(int32_t pid) const {
        return first([pid](const RunningApplication& each) { return each.pid == pid; });
    }
    void replace(std::vector<RunningApplication> applications) {
        std::lock_guard lock(mutex_);
        applications_ = std::move(applications);
    }

  private:
    template <typename Predicate>
    std::optional<RunningApplication> first(Predicate predicate) const {
        std::lock_guard lock(mutex_);
        const auto found = std::find_if(applications_.begin(), applications_.end(), predicate);
        return found == applications_.end() ? std::nullopt
                                            : std::optional<RunningApplication>(*found);
    }

    mutable std::mutex mutex_;
    std::vector<RunningApplication> applications_;
};

}  // namespace orvex::x11
