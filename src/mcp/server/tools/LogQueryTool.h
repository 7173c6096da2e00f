#pragma once

#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/Clock.h"

namespace orvex {
class LogStore;
}

namespace orvex::mcp {

// query_log: recent entries of the system's log through the platform's LogStore. Stateless;
// safe from any thread (a query blocks its caller).
class LogQueryTool {
  public:
    static constexpr size_t kMaxPredicateLength = 2000;
    static constexpr double kDefaultLastSeconds = 60;
    static constexpr double kMaxLastSeconds = 3600;
    static constexpr int64_t kDefaultLimit = 100;
    static constexpr int64_t kMaxLimit = 500;

    LogQueryTool(std::shared_ptr<LogStore> store, const Clock& clock);

    nlohmann::json query(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<LogStore> store_;
    const Clock& clock_;
};

}  // namespace orvex::mcp
