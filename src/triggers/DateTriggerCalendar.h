#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"
#include "model/DateTrigger.h"

namespace orvex {

// The user's calendar settings for date launchers. Production leaves both unset, so that the
// machine's locale (which chooses the calendar) and time zone at the moment of each computation
// apply; tests fix them.
struct CalendarSettings {
    // An ICU locale identifier ("de_DE", "th_TH", "en_US@calendar=japanese").
    std::optional<std::string> localeID{};
    // An Olson time-zone identifier ("Europe/Berlin").
    std::optional<std::string> timeZoneID{};
};

// The calendar side of date launchers: when a trigger fires next, and how its repetitions are
// read. A value without state of its own beyond the settings; safe to use from any thread.
//
// Days out of their month's range (a 31st in a 30-day month) are handed to the calendar as they
// stand, and its lenient arithmetic carries them into the next month. A time of day out of its
// range (hour 24 or 25, minute 60 or 90, a negative hour) is unreadable: it never fires.
class DateTriggerCalendar {
  public:
    // Seconds between repetitions when a trigger gives none, an unreadable one, or one at or
    // below zero (which cannot mean "no pause": that would fire every repetition at once).
    static constexpr double defaultRepeatInterval = 60.0;
    // The shortest pause between repetitions, for counted and continuous ones alike: a shorter
    // one would let a single launcher flood the engine with runs.
    static constexpr double minimumRepeatInterval = 1.0;

    explicit DateTriggerCalendar(CalendarSettings settings = {});

    const CalendarSettings& settings() const { return settings_; }

    // The first moment later than `now` at which the trigger fires, or nothing when the trigger
    // cannot fire: an unreadable time, a weekly or monthly trigger without days, no matching day
    // among the days looked at, or a moment the clock cannot represent.
    std::optional<WallTime> nextFireDate(const DateTrigger& trigger, WallTime now) const;

    // The hour and minute of a time written "H:MM" or "HH:MM" from 0:00 to 23:59, such as "7:30"
    // or "18:05"; nothing for anything else.
    struct TimeOfDay {
        int32_t hour = 0;
        int32_t minute = 0;
        bool operator==(const TimeOfDay&) const = default;
    };
    static std::optional<TimeOfDay> parseTime(std::string_view time);

    // How many times one occurrence fires in all for the `count` repeat mode (at least 1).
    static int64_t repeatCount(const DateTrigger& trigger);
    // The seconds between repeated firings: the trigger's text read as a decimal number, raised
    // to the minimum when it is shorter; the default when it is absent, not a finite number, or
    // at or below zero.
    static double repeatInterval(const DateTrigger& trigger);

    // Unknown raw values of the trigger's enumerations read as their last case, as stored
    // documents from newer editors expect.
    static DateTriggerKind kind(const DateTrigger& trigger);
    static DateOverduePolicy overduePolicy(const DateTrigger& trigger);
    static DateRepeatMode repeatMode(const DateTrigger& trigger);

    // Makes `zoneID` (an Olson name) the process's default time zone, which calendars without a
    // zone of their own follow. The calendar library keeps its own copy of the machine's zone,
    // read once, so a change of the machine's zone reaches the process only this way. False, and
    // nothing changes, for a zone the calendar library does not know.
    static bool useDefaultTimeZone(const std::string& zoneID);

  private:
    CalendarSettings settings_;
};

}  // namespace orvex
