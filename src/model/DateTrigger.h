#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvex {

// The enumerations below keep whatever raw number a document holds, so that a value written by
// a newer editor survives a load and a save; the scheduler decides how unknown values behave.
enum class DateTriggerKind : int32_t { daily = 0, weekly = 1, monthly = 2 };
enum class DateOverduePolicy : int32_t { skip = 0, ask = 1, runNow = 2 };
enum class DateRepeatMode : int32_t { none = 0, count = 1, continuous = 2 };

// A launcher that fires at a time of day on every day, on chosen weekdays (1 Sunday to
// 7 Saturday) or on chosen days of the month, possibly repeating after each firing.
struct DateTrigger {
    DateTriggerKind kind = DateTriggerKind::daily;
    // Hour and minute separated by ":", such as "7:30".
    std::string time = "00:00";
    std::optional<std::vector<int64_t>> days{};
    DateOverduePolicy overduePolicy = DateOverduePolicy::skip;
    DateRepeatMode repeatMode = DateRepeatMode::none;
    std::optional<int64_t> repeatCount{};
    // Seconds between repeated firings, as decimal text.
    std::optional<std::string> repeatInterval{};

    bool operator==(const DateTrigger&) const = default;
};

}  // namespace orvex
