/*
 * Writes a date launcher's schedule and repetition as short English phrases and parses such
 * phrases back. The two writers return text, while the two readers fill a DateTrigger in place and
 * return an error message, or nullopt on success. Writers and readers share the weekday tables and
 * must stay in step: a phrase added to one side needs its counterpart on the other. Days that are
 * absent and days that are an empty list are different states, and each has its own wording.
 */
#include "authoring/DateNotation.h"

#include <array>
#include <regex>
#include <vector>

namespace orvex::readable {
namespace {

// The index plus one is the stored day number: Sunday is 1 and Saturday is 7.
constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                  "Thursday", "Friday", "Saturday"};
// Compared as whole vectors, so order counts: {6, 5, 4, 3, 2} is written as five day names, not as
// "weekdays".
const std::vector<int64_t> kWorkingDays = {2, 3, 4, 5, 6};
const std::vector<int64_t> kWeekendDays = {1, 7};

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) {
        text += (text.empty() ? "" : ", ") + word;
    }
    return text;
}

// Splits at commas and at the whole word "and"; the -1 makes the iterator yield the text between
// separators. "Monday, Friday, and Sunday" has an empty piece between its last comma and "and",
// which is dropped, leaving three items.
std::vector<std::string> listItems(const std::string& text) {
    std::vector<std::string> items;
    static const std::regex separator("\\s*(,|\\band\\b)\\s*");
    for (std::sregex_token_iterator it(text.begin(), text.end(), separator, -1), end; it != end;
         ++it) {
        if (!it->str().empty()) {
            items.push_back(it->str());
        }
    }
    return items;
}

// Takes the full name, its plural or its first three letters in any case: "monday", "Mondays" and
// "Mon" all give 2, while "Tues" gives nullopt.
std::optional<int64_t> weekdayNumber(const std::string& word) {
    const std::string name = lower(word);
    for (size_t day = 0; day < kWeekdays.size(); ++day) {
        const std::string full = lower(kWeekdays[day]);
        if (name == full || name == full + "s" || (name.size() == 3 && full.starts_with(name))) {
            return static_cast<int64_t>(day + 1);
        }
    }
    return std::nullopt;
}

}  // namespace

std::string dateWhenText(const DateTrigger& date) {
    std::string days;
    switch (date.kind) {
        case DateTriggerKind::weekly:
            // No list at all reads "weekly", an empty list "weekly on no day"; readDateWhen
            // restores the same difference.
            if (!date.days) {
                days = "weekly";
            } else if (*date.days == kWorkingDays) {
                days = "weekdays";
            } else if (*date.days == kWeekendDays) {
                days = "weekends";
            } else {
                std::vector<std::string> names;
                for (const int64_t day : *date.days) {
                    // A number outside 1 to 7 has no name and would index past the table, so it is
                    // written in digits, which readDateWhen accepts.
                    names.push_back(day >= 1 && day <= 7 ? kWeekdays[day - 1]
                                                         : std::to_string(day));
                }
                days = names.empty() ? "weekly on no day" : joined(names);
            }
            break;
        case DateTriggerKind::monthly: {
            std::vector<std::string> numbers;
            for (const int64_t day : date.days.value_or(std::vector<int64_t>{})) {
                numbers.push_back(std::to_string(day));
            }
            days = date.days ? "monthly on " + (numbers.empty() ? "no day" : joined(numbers))
                             : "monthly";
            break;
        }
        default:
            days = "every day";
    }
    return days + " at " + date.time;
}

std::optional<std::string> readDateWhen(const std::string& text, DateTrigger& date) {
    // The last " at " divides days from time. Lowering keeps the length, so the position also fits
    // the original text. The time after it is stored as written, without a check of its form.
    const size_t at = lower(text).rfind(" at ");
    if (at == std::string::npos) {
        return "a date launcher says when, such as \"weekdays at 08:30\"";
    }
    const std::string days = text.substr(0, at);
    const std::string lowerDays = lower(days);
    date.time = text.substr(at + 4);
    // Clears days from an earlier value, so the branches that set none, such as "daily" and
    // "weekly", leave the list absent. From here on a refusal leaves `date` partly changed.
    date.days.reset();
    if (lowerDays == "every day" || lowerDays == "daily") {
        date.kind = DateTriggerKind::daily;
    } else if (lowerDays == "weekdays") {
        date.kind = DateTriggerKind::weekly;
        date.days = kWorkingDays;
    } else if (lowerDays == "weekends") {
        date.kind = DateTriggerKind::weekly;
        date.days = kWeekendDays;
    } else if (lowerDays == "weekly") {
        date.kind = DateTriggerKind::weekly;
    } else if (lowerDays == "weekly on no day") {
        date.kind = DateTriggerKind::weekly;
        date.days.emplace();
    } else if (lowerDays == "monthly") {
        date.kind = DateTriggerKind::monthly;
    } else if (lowerDays.starts_with("monthly on ")) {
        date.kind = DateTriggerKind::monthly;
        date.days.emplace();
        if (lowerDays != "monthly on no day") {
            // 11 is the length of "monthly on ". The text "no day" is excluded above because it
            // would otherwise be read as an item and refused.
            for (const std::string& item : listItems(days.substr(11))) {
                // At most nine digits, so std::stoll cannot overflow.
                if (!std::regex_match(item, std::regex("-?[0-9]{1,9}"))) {
                    return "'" + item + "' is not a day of the month (1 to 31)";
                }
                date.days->push_back(std::stoll(item));
            }
        }
    } else {
        date.kind = DateTriggerKind::weekly;
        date.days.emplace();
        for (const std::string& item : listItems(days)) {
            std::optional<int64_t> day = weekdayNumber(item);
            // Names are tried first; plain numbers are taken too, so that days written in digits
            // by dateWhenText can be read back.
            if (!day && std::regex_match(item, std::regex("-?[0-9]{1,9}"))) {
                day = std::stoll(item);
            }
            if (!day) {
                return "'" + item +
                       "' is not a day: write every day, weekdays, weekends, day names (Monday, "
                       "Friday) or monthly on 1, 15";
            }
            date.days->push_back(*day);
        }
    }
    return std::nullopt;
}

// Picks the largest unit that divides the interval evenly: "7200" gives "every 2 hours", "5400"
// gives "every 90 minutes" and "90" stays in seconds. A missing interval counts as 60 seconds. No
// repetition gives an empty string, which readDateRepeat does not accept, so callers must treat
// that case apart.
std::string dateRepeatText(const DateTrigger& date) {
    if (date.repeatMode == DateRepeatMode::none) {
        return "";
    }
    const std::string interval = date.repeatInterval.value_or("60");
    std::string every = "every " + interval + " seconds";
    // The interval is stored as text and need not be a number. Anything but a positive whole
    // number of up to 13 digits is quoted as it stands, followed by "seconds", and never reaches
    // std::stoll.
    if (std::regex_match(interval, std::regex("[1-9][0-9]{0,12}"))) {
        const int64_t seconds = std::stoll(interval);
        if (seconds % 3600 == 0) {
            every = "every " + std::to_string(seconds / 3600) + " hours";
        } else if (seconds % 60 == 0) {
            every = "every " + std::to_string(seconds / 60) + " minutes";
        }
    }
    if (date.repeatMode == DateRepeatMode::count) {
        every += ", " + std::to_string(date.repeatCount.value_or(0)) + " times";
    }
    return every;
}

std::optional<std::string> readDateRepeat(const std::string& text, DateTrigger& date) {
    static const std::regex pattern(
        "every (\\S+) (seconds?|minutes?|hours?)(?:, (-?[0-9]{1,18}) times?)?", std::regex::icase);
    std::smatch match;
    if (!std::regex_match(text, match, pattern)) {
        return "a repetition reads \"every 15 minutes\" or \"every 90 seconds, 4 times\"";
    }
    const std::string unit = lower(match[2]);
    // Seconds are the stored unit, so the text is kept unchanged, number or not, as long as it has
    // no spaces.
    if (unit.starts_with("second")) {
        date.repeatInterval = match[1];
    } else {
        // Minutes and hours are multiplied, so they need digits: "15 minutes" is stored as "900"
        // and "2 hours" as "7200". Nine digits times 3600 still fits in 64 bits.
        if (!std::regex_match(match[1].str(), std::regex("[0-9]{1,9}"))) {
            return "write whole minutes or hours, or the time in seconds";
        }
        date.repeatInterval =
            std::to_string(std::stoll(match[1]) * (unit.starts_with("hour") ? 3600 : 60));
    }
    // The optional ", N times" decides the mode: with it the repetition is counted, without it
    // continuous. The pattern's limit of 18 digits keeps the count within 64 bits.
    if (match[3].matched) {
        date.repeatMode = DateRepeatMode::count;
        date.repeatCount = std::stoll(match[3]);
    } else {
        date.repeatMode = DateRepeatMode::continuous;
    }
    return std::nullopt;
}

}  // namespace orvex::readable
