#include "mcp/server/tools/LogQueryTool.h"

#include <algorithm>

#include "base/DateFormats.h"
#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPText.h"
#include "mcp/server/MCPToolResult.h"
#include "platform/LogStore.h"

namespace orvex::mcp {

namespace {

// field == "value", quoted with whichever quote the value does not hold.
std::string equalsClause(const std::string& field, const std::string& value) {
    const char quote = value.find('"') == std::string::npos ? '"' : '\'';
    return field + " == " + quote + value + quote;
}

}  // namespace

LogQueryTool::LogQueryTool(std::shared_ptr<LogStore> store, const Clock& clock)
    : store_(std::move(store)), clock_(clock) {}

nlohmann::json LogQueryTool::query(const nlohmann::json& arguments) const {
    LogQuery query;
    if (const auto predicate = MCPToolArguments::string(arguments, "predicate")) {
        if (codePointCount(*predicate) > kMaxPredicateLength) {
            return MCPToolResult::failure("INVALID_ARGS", "predicate too long (max 2000 chars)");
        }
        query.predicate = *predicate;
    } else {
        std::vector<std::string> clauses;
        if (const auto process = MCPToolArguments::string(arguments, "process")) {
            clauses.push_back(equalsClause("process", *process));
        }
        if (const auto subsystem = MCPToolArguments::string(arguments, "subsystem")) {
            clauses.push_back(equalsClause("subsystem", *subsystem));
        }
        for (size_t index = 0; index < clauses.size(); ++index) {
            query.predicate += (index > 0 ? " AND " : "") + clauses[index];
        }
    }
    const double lastSeconds =
        std::clamp(MCPToolArguments::number(arguments, "last_s").value_or(kDefaultLastSeconds), 0.0,
                   kMaxLastSeconds);
    query.limit = static_cast<size_t>(std::clamp<int64_t>(
        MCPToolArguments::integer(arguments, "limit").value_or(kDefaultLimit), 1, kMaxLimit));
    query.until = clock_.wallNow();
    query.since = query.until -
                  std::chrono::duration_cast<WallTime::duration>(durationFromSeconds(lastSeconds));

    std::vector<LogEntry> entries;
    try {
        entries = store_->query(query);
    } catch (const LogStoreError& error) {
        switch (error.kind()) {
            case LogStoreError::Kind::unavailable:
                return MCPToolResult::failure(
                    "TOOL_FAILED", std::string("System log unavailable: ") + error.what());
            case LogStoreError::Kind::invalidPredicate:
                return MCPToolResult::failure("INVALID_ARGS",
                                              "Invalid predicate: " + query.predicate);
            case LogStoreError::Kind::failed:
                break;
        }
        return MCPToolResult::failure("TOOL_FAILED",
                                      std::string("Log query failed: ") + error.what());
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const LogEntry& entry : entries) {
        rows.push_back({{"date", formatISO8601(entry.date, true)},
                        {"process", sanitizedUtf8(entry.process)},
                        {"pid", entry.pid},
                        {"subsystem", sanitizedUtf8(entry.subsystem)},
                        {"category", sanitizedUtf8(entry.category)},
                        {"level", entry.level},
                        {"message", sanitizedUtf8(entry.message)}});
    }
    return MCPToolResult::jsonText({{"entries", rows}, {"count", rows.size()}},
                                   "Failed to serialize log results");
}

}  // namespace orvex::mcp
