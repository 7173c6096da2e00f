#pragma once

#include <optional>
#include <string>

#include "model/DateTrigger.h"

namespace orvex::readable {

// A date launcher's days and time in words: "every day at 07:30", "weekdays at 08:30",
// "weekends at 10:00", "Monday, Thursday at 18:00", "monthly on 1, 15 at 09:00". Its repetition
// as "every 15 minutes" or "every 90 seconds, 4 times".
std::string dateWhenText(const DateTrigger& date);
std::string dateRepeatText(const DateTrigger& date);

// Sets kind, days and time from `text`, or answers why it cannot.
std::optional<std::string> readDateWhen(const std::string& text, DateTrigger& date);
// Sets the repetition's mode, count and interval from `text`, or answers why it cannot.
std::optional<std::string> readDateRepeat(const std::string& text, DateTrigger& date);

}  // namespace orvex::readable
