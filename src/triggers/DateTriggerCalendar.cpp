#include "triggers/DateTriggerCalendar.h"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace orvex {
namespace {

using Milliseconds = double;

// A wall time is a count of nanoseconds in 64 bits, about 292 years either side of 1970; a
// calendar can name moments far beyond that, which no timer could wait for anyway.
constexpr Milliseconds kLargestRepresentableMilliseconds = 9.2e15;

Milliseconds toMilliseconds(WallTime time) {
    return std::chrono::duration<double, std::milli>(time.time_since_epoch()).count();
}

std::optional<WallTime> toWallTime(Milliseconds milliseconds) {
    if (!std::isfinite(milliseconds) ||
        std::fabs(milliseconds) > kLargestRepresentableMilliseconds) {
        return std::nullopt;
    }
    return WallTime{std::chrono::duration_cast<WallTime::duration>(
        std::chrono::milliseconds{static_cast<int64_t>(milliseconds)})};
}

// A decimal integer as the editor writes it: an optional sign and digits, nothing else.
std::optional<int64_t> parseInteger(std::string_view text) {
    if (text.size() > 1 && text.front() == '+' && text[1] >= '0' && text[1] <= '9') {
        text.remove_prefix(1);
    }
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

bool fitsInt32(int64_t value) {
    return value >= std::numeric_limits<int32_t>::min() &&
           value <= std::numeric_limits<int32_t>::max();
}

// A fresh calendar for every computation, so that a change of the user's settings counts from
// the next one on.
std::unique_ptr<icu::Calendar> makeCalendar(const CalendarSettings& settings) {
    icu::TimeZone* zone =
        settings.timeZoneID
            ? icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*settings.timeZoneID))
            : icu::TimeZone::createDefault();
    const icu::Locale locale = settings.localeID
                                   ? icu::Locale::createCanonical(settings.localeID->c_str())
                                   : icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar(icu::Calendar::createInstance(zone, locale, status));
    if (U_FAILURE(status) || !calendar) {
        return nullptr;
    }
    calendar->setLenient(true);
    // A time of day that the clocks skip (02:30 on the day summer time begins) lands the same
    // distance after the change (03:30). A time they show twice (02:30 on the day summer time
    // ends) means its first showing, so that a daily launcher fires when the clock first reads
    // that time and not a second time an hour later.
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    return calendar;
}

// The calendar day that "now" falls on, as the fields the calendar counts from.
struct CalendarDay {
    int32_t extendedYear = 0;
    int32_t month = 0;
    int32_t day = 0;
};

class MomentBuilder {
  public:
    MomentBuilder(icu::Calendar& calendar, CalendarDay today)
        : calendar_(calendar), today_(today) {}

    // The moment at hour:minute:00 of day `day` of the month `monthOffset` months after today's,
    // with every field handed to the calendar as it stands.
    std::optional<Milliseconds> at(int64_t day, int64_t monthOffset, int32_t hour,
                                   int32_t minute) const {
        const int64_t month = int64_t{today_.month} + monthOffset;
        if (!fitsInt32(day) || !fitsInt32(month)) {
            return std::nullopt;
        }
        calendar_.clear();
        calendar_.set(UCAL_EXTENDED_YEAR, today_.extendedYear);
        calendar_.set(UCAL_MONTH, static_cast<int32_t>(month));
        calendar_.set(UCAL_DATE, static_cast<int32_t>(day));
        calendar_.set(UCAL_HOUR_OF_DAY, hour);
        calendar_.set(UCAL_MINUTE, minute);
        calendar_.set(UCAL_SECOND, 0);
        calendar_.set(UCAL_MILLISECOND, 0);
        UErrorCode status = U_ZERO_ERROR;
        const UDate moment = calendar_.getTime(status);
        if (U_FAILURE(status)) {
            return std::nullopt;
        }
        return moment;
    }

    // The weekday (1 Sunday to 7 Saturday) of the day `offset` days after today. Noon is a time
    // every zone shows on every day, unlike midnight in zones that change their clocks then.
    std::optional<int32_t> weekday(int64_t offset) const {
        if (!at(int64_t{today_.day} + offset, 0, 12, 0)) {
            return std::nullopt;
        }
        UErrorCode status = U_ZERO_ERROR;
        const int32_t weekday = calendar_.get(UCAL_DAY_OF_WEEK, status);
        return U_FAILURE(status) ? std::nullopt : std::optional<int32_t>(weekday);
    }

    const CalendarDay& today() const { return today_; }

  private:
    icu::Calendar& calendar_;
    CalendarDay today_;
};

std::optional<Milliseconds> nextDaily(const MomentBuilder& build,
                                      DateTriggerCalendar::TimeOfDay time, Milliseconds now) {
    const int64_t today = build.today().day;
    auto moment = build.at(today, 0, time.hour, time.minute);
    if (!moment || *moment > now) {
        return moment;
    }
    moment = build.at(today + 1, 0, time.hour, time.minute);
    if (!moment || *moment > now) {
        return moment;
    }
    // Only a large negative hour or minute leaves the moment in the past a day later. Jumping by
    // whole days keeps the promise that the next firing lies ahead, and keeps the launcher on the
    // same time of day as it would reach by moving one day at a time.
    constexpr Milliseconds kDay = 86'400'000.0;
    int64_t offset = 1 + static_cast<int64_t>(std::floor((now - *moment) / kDay));
    for (int attempt = 0; attempt < 4; ++attempt, ++offset) {
        moment = build.at(today + offset, 0, time.hour, time.minute);
        if (!moment || *moment > now) {
            return moment;
        }
    }
    return std::nullopt;
}

std::optional<Milliseconds> nextWeekly(const MomentBuilder& build,
                                       DateTriggerCalendar::TimeOfDay time,
                                       const std::vector<int64_t>& days, Milliseconds now) {
    // Today and the seven days after it: a weekday chosen for today at a time already past comes
    // round again a week later.
    for (int64_t offset = 0; offset <= 7; ++offset) {
        const auto weekday = build.weekday(offset);
        if (!weekday || std::find(days.begin(), days.end(), *weekday) == days.end()) {
            continue;
        }
        const auto moment =
            build.at(int64_t{build.today().day} + offset, 0, time.hour, time.minute);
        if (moment && *moment > now) {
            return moment;
        }
    }
    return std::nullopt;
}

std::optional<Milliseconds> nextMonthly(const MomentBuilder& build,
                                        DateTriggerCalendar::TimeOfDay time,
                                        std::vector<int64_t> days, Milliseconds now) {
    std::sort(days.begin(), days.end());
    // This month, then the next; the calendar carries a thirteenth month into the next year and
    // a day beyond the month's end into the month after.
    for (int64_t monthOffset = 0; monthOffset <= 1; ++monthOffset) {
        for (const int64_t day : days) {
            const auto moment = build.at(day, monthOffset, time.hour, time.minute);
            if (moment && *moment > now) {
                return moment;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

DateTriggerCalendar::DateTriggerCalendar(CalendarSettings settings)
    : settings_(std::move(settings)) {}

std::optional<DateTriggerCalendar::TimeOfDay> DateTriggerCalendar::parseTime(
    std::string_view time) {
    // "H:MM" or "HH:MM" within one day, nothing else: the calendar would carry an hour of 25 or
    // a minute of 99 into another time of day without a word, so that the launcher fires when
    // nobody asked it to.
    const auto digits = [](std::string_view text) {
        return !text.empty() &&
               std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const size_t colon = time.find(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view hourText = time.substr(0, colon);
    const std::string_view minuteText = time.substr(colon + 1);
    if (hourText.size() > 2 || minuteText.size() != 2 || !digits(hourText) || !digits(minuteText)) {
        return std::nullopt;
    }
    const auto hour = parseInteger(hourText);
    const auto minute = parseInteger(minuteText);
    if (!hour || !minute || *hour > 23 || *minute > 59) {
        return std::nullopt;
    }
    return TimeOfDay{static_cast<int32_t>(*hour), static_cast<int32_t>(*minute)};
}

std::optional<WallTime> DateTriggerCalendar::nextFireDate(const DateTrigger& trigger,
                                                          WallTime now) const {
    const auto time = parseTime(trigger.time);
    if (!time) {
        return std::nullopt;
    }
    const DateTriggerKind triggerKind = kind(trigger);
    if (triggerKind != DateTriggerKind::daily && (!trigger.days || trigger.days->empty())) {
        return std::nullopt;
    }
    const auto calendar = makeCalendar(settings_);
    if (!calendar) {
        return std::nullopt;
    }
    const Milliseconds nowMilliseconds = toMilliseconds(now);
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(nowMilliseconds, status);
    CalendarDay today{calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_MONTH, status),
                      calendar->get(UCAL_DATE, status)};
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    const MomentBuilder build(*calendar, today);

    std::optional<Milliseconds> moment;
    switch (triggerKind) {
        case DateTriggerKind::daily:
            moment = nextDaily(build, *time, nowMilliseconds);
            break;
        case DateTriggerKind::weekly:
            moment = nextWeekly(build, *time, *trigger.days, nowMilliseconds);
            break;
        case DateTriggerKind::monthly:
            moment = nextMonthly(build, *time, *trigger.days, nowMilliseconds);
            break;
    }
    return moment ? toWallTime(*moment) : std::nullopt;
}

int64_t DateTriggerCalendar::repeatCount(const DateTrigger& trigger) {
    // A count below one cannot mean fewer firings than the one that already happened.
    return std::max<int64_t>(1, trigger.repeatCount.value_or(1));
}

double DateTriggerCalendar::repeatInterval(const DateTrigger& trigger) {
    if (!trigger.repeatInterval) {
        return defaultRepeatInterval;
    }
    std::string_view text = *trigger.repeatInterval;
    if (text.size() > 1 && text.front() == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value) ||
        value <= 0) {
        return defaultRepeatInterval;
    }
    return std::max(value, minimumRepeatInterval);
}

bool DateTriggerCalendar::useDefaultTimeZone(const std::string& zoneID) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        return false;
    }
    icu::TimeZone::adoptDefault(zone.release());
    return true;
}

DateTriggerKind DateTriggerCalendar::kind(const DateTrigger& trigger) {
    switch (trigger.kind) {
        case DateTriggerKind::daily:
        case DateTriggerKind::weekly:
            return trigger.kind;
        default:
            return DateTriggerKind::monthly;
    }
}

DateOverduePolicy DateTriggerCalendar::overduePolicy(const DateTrigger& trigger) {
    switch (trigger.overduePolicy) {
        case DateOverduePolicy::skip:
        case DateOverduePolicy::ask:
            return trigger.overduePolicy;
        default:
            return DateOverduePolicy::runNow;
    }
}

DateRepeatMode DateTriggerCalendar::repeatMode(const DateTrigger& trigger) {
    switch (trigger.repeatMode) {
        case DateRepeatMode::none:
        case DateRepeatMode::count:
            return trigger.repeatMode;
        default:
            return DateRepeatMode::continuous;
    }
}

}  // namespace orvex
