#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/SystemLog.h"

namespace orvex::testing {

// Captures the system log for its lifetime, for tests that check the operator lines.
class LogCapture {
  public:
    LogCapture() {
        SystemLog::setSink([this](std::string_view line) { lines_.emplace_back(line); });
    }
    ~LogCapture() { SystemLog::setSink(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<std::string>& lines() const { return lines_; }
    // How many lines start with `prefix`.
    size_t count(std::string_view prefix) const {
        return static_cast<size_t>(std::count_if(
            lines_.begin(), lines_.end(), [&](const auto& l) { return l.starts_with(prefix); }));
    }

  private:
    std::vector<std::string> lines_;
};

}  // namespace orvex::testing
