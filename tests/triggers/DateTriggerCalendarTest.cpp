/*
 * Checks how a date trigger and a present moment become the next moment to fire on the user's
 * calendar, and how odd repetition and policy settings are read. Each case writes its "now" as ISO
 * 8601 text, `at` parses it, a calendar built from a locale and a time zone finds the next date,
 * and `shown` turns the answer into UTC text or "none". Since triggers hold local times and
 * answers are in UTC, every dated result also tests the zone conversion. The settings are read by
 * static functions that need no calendar.
 */
#include <gtest/gtest.h>

#include "base/DateFormats.h"
#include "triggers/DateTriggerCalendar.h"

namespace orvex {
namespace {

WallTime at(std::string_view iso) {
    // A fatal ASSERT can't be used in a function that returns a value, so an unreadable date is
    // reported here and the test goes on with a default WallTime.
    const auto time = parseISO8601(iso);
    EXPECT_TRUE(time) << iso;
    return time.value_or(WallTime{});
}

std::string shown(const std::optional<WallTime>& time) {
    return time ? formatISO8601(*time) : "none";
}

// Leaves `kind` at its default, which the cases below rely on to mean every day.
DateTrigger daily(std::string time) {
    DateTrigger trigger;
    trigger.time = std::move(time);
    return trigger;
}

// `days` is read according to `kind`: days of the month for monthly, weekdays for weekly. Weekdays
// count from Sunday as 1 to Saturday as 7, so {6} is Friday, the weekday of 2026-04-10.
DateTrigger onDays(DateTriggerKind kind, std::string time, std::vector<int64_t> days) {
    DateTrigger trigger;
    trigger.kind = kind;
    trigger.time = std::move(time);
    trigger.days = std::move(days);
    return trigger;
}

struct NextFireCase {
    std::string name;
    DateTrigger trigger;
    std::string now;
    std::string expected;  // UTC, or "none"
};

// Berlin is two hours ahead of UTC in April and one hour ahead in winter. 2026-04-10 is a Friday.
TEST(DateTriggerCalendarTest, NextFireDateOnTheUsersCalendar) {
    const DateTriggerCalendar calendar({"en_US", "Europe/Berlin"});
    // The answer must lie strictly after now. At 09:00 sharp the next date is tomorrow's 09:00,
    // 07:00Z on the 11th; otherwise a trigger that has just fired would be handed the same moment
    // again. 4294967296 is 2 to the power of 32: cut down to 32 bits it would become hour 0 and
    // pass for midnight.
    const std::vector<NextFireCase> cases{
        {"daily a minute before", daily("9:00"), "2026-04-10T08:59:00+02:00",
         "2026-04-10T07:00:00Z"},
        {"daily at the time itself", daily("9:00"), "2026-04-10T09:00:00+02:00",
         "2026-04-11T07:00:00Z"},
        {"daily just after", daily("09:00"), "2026-04-10T09:00:00.5+02:00", "2026-04-11T07:00:00Z"},
        {"two-digit hour", daily("07:30"), "2026-04-10T06:00:00+02:00", "2026-04-10T05:30:00Z"},
        {"the last minute of the day", daily("23:59"), "2026-04-10T06:00:00+02:00",
         "2026-04-10T21:59:00Z"},
        {"one piece", daily("9"), "2026-04-10T06:00:00+02:00", "none"},
        {"not a number", daily("9:3x"), "2026-04-10T06:00:00+02:00", "none"},
        {"beyond 32 bits", daily("4294967296:00"), "2026-04-10T06:00:00+02:00", "none"},
    };
    for (const NextFireCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(calendar.nextFireDate(c.trigger, at(c.now))), c.expected);
    }
}

// A time that does not read as H:MM within one day never fires: the calendar would otherwise
// carry it into another time of day ("25:99" firing at 02:39 the next morning).
TEST(DateTriggerCalendarTest, TimesOutsideTheDayOrNotWrittenHMMNeverFire) {
    const DateTriggerCalendar calendar({"en_US", "Europe/Berlin"});
    // A lenient number parser would take several of these, such as those with a sign or a leading
    // blank. The hour may have one digit but the minutes need two, which is why "7:5" is refused
    // while "9:00" works elsewhere.
    for (const char* time :
         {"24:00", "25:00", "25:99", "9:60", "9:90", "-1:30", "-72:15", "+7:00", "7:-0", "::7::30",
          "7::30", "7:30:45", "7:5", "123:00", " 7:30", "7:30 ", ""}) {
        SCOPED_TRACE(time);
        // The parser and its caller are both asked, because refused text has to end as no date and
        // not as some default time.
        EXPECT_EQ(DateTriggerCalendar::parseTime(time), std::nullopt);
        EXPECT_EQ(shown(calendar.nextFireDate(daily(time), at("2026-04-10T06:00:00+02:00"))),
                  "none");
    }
}

TEST(DateTriggerCalendarTest, NextFireDateOnTheUsersCalendarByKind) {
    const DateTriggerCalendar calendar({"en_US", "Europe/Berlin"});
    // The earliest match wins whatever the order of `days`: from Friday, {4, 2} gives Monday the
    // 13th, not Wednesday. A day the month lacks runs on into the next one, so April 31st is May
    // 1st, and day 0 steps back, so May 0th is April 30th. In the spring gap 02:30 becomes 03:30
    // at +02:00, which is 01:30Z. In autumn the first 02:30, at +02:00, is 00:30Z; asked at that
    // very moment, the calendar skips the repeated hour and answers with the next day, 01:30Z at
    // +01:00.
    const std::vector<NextFireCase> cases{
        {"weekly today's weekday later today", onDays(DateTriggerKind::weekly, "10:00", {6}),
         "2026-04-10T08:00:00+02:00", "2026-04-10T08:00:00Z"},
        {"weekly today's weekday already past", onDays(DateTriggerKind::weekly, "10:00", {6}),
         "2026-04-10T10:00:00+02:00", "2026-04-17T08:00:00Z"},
        {"weekly the next chosen weekday", onDays(DateTriggerKind::weekly, "10:00", {4, 2}),
         "2026-04-10T08:00:00+02:00", "2026-04-13T08:00:00Z"},
        {"weekly Saturday", onDays(DateTriggerKind::weekly, "10:00", {7}),
         "2026-04-10T08:00:00+02:00", "2026-04-11T08:00:00Z"},
        {"weekly without days", onDays(DateTriggerKind::weekly, "10:00", {}),
         "2026-04-10T08:00:00+02:00", "none"},
        {"weekly with no real weekday", onDays(DateTriggerKind::weekly, "10:00", {0, 8}),
         "2026-04-10T08:00:00+02:00", "none"},
        {"monthly the later day this month", onDays(DateTriggerKind::monthly, "9:00", {20, 5}),
         "2026-04-10T08:00:00+02:00", "2026-04-20T07:00:00Z"},
        {"monthly the earlier day next month", onDays(DateTriggerKind::monthly, "9:00", {20, 5}),
         "2026-04-25T08:00:00+02:00", "2026-05-05T07:00:00Z"},
        {"monthly 31st of a 30-day month", onDays(DateTriggerKind::monthly, "9:00", {31}),
         "2026-04-10T08:00:00+02:00", "2026-05-01T07:00:00Z"},
        {"monthly 29th of February in a common year",
         onDays(DateTriggerKind::monthly, "9:00", {29}), "2027-02-10T08:00:00+01:00",
         "2027-03-01T08:00:00Z"},
        {"monthly 29th of February in a leap year", onDays(DateTriggerKind::monthly, "9:00", {29}),
         "2028-02-10T08:00:00+01:00", "2028-02-29T08:00:00Z"},
        {"monthly thirteenth month is January", onDays(DateTriggerKind::monthly, "9:00", {5}),
         "2026-12-25T08:00:00+01:00", "2027-01-05T08:00:00Z"},
        {"monthly day 0 is the last day of the month before",
         onDays(DateTriggerKind::monthly, "9:00", {0}), "2026-04-10T08:00:00+02:00",
         "2026-04-30T07:00:00Z"},
        {"monthly without days", onDays(DateTriggerKind::monthly, "9:00", {}),
         "2026-04-10T08:00:00+02:00", "none"},
        {"unknown kind is monthly", onDays(static_cast<DateTriggerKind>(7), "9:00", {20}),
         "2026-04-10T08:00:00+02:00", "2026-04-20T07:00:00Z"},
        {"spring forward: 02:30 does not exist, 03:30 summer time", daily("2:30"),
         "2026-03-28T12:00:00+01:00", "2026-03-29T01:30:00Z"},
        {"the day after spring forward is back on 02:30", daily("2:30"),
         "2026-03-29T03:30:00+02:00", "2026-03-30T00:30:00Z"},
        {"fall back: the first of the two 02:30s", daily("2:30"), "2026-10-24T12:00:00+02:00",
         "2026-10-25T00:30:00Z"},
        {"fall back: not the second 02:30 after the first", daily("2:30"),
         "2026-10-25T02:30:00+02:00", "2026-10-26T01:30:00Z"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(shown(calendar.nextFireDate(test.trigger, at(test.now))), test.expected)
            << test.name;
    }
}

TEST(DateTriggerCalendarTest, TheTimeZoneAndTheLocalesCalendarAreTheUsers) {
    const DateTrigger nine = daily("9:00");
    const WallTime now = at("2026-04-10T00:00:00Z");
    // In New York this moment is still 20:00 on April 9th, so the next nine o'clock is on the 10th
    // at UTC-4, which gives 13:00Z.
    EXPECT_EQ(shown(DateTriggerCalendar({"en_US", "America/New_York"}).nextFireDate(nine, now)),
              "2026-04-10T13:00:00Z");
    // Calendars that count years differently still find the same day.
    for (const char* locale : {"th_TH", "ja_JP@calendar=japanese", "he_IL@calendar=hebrew"}) {
        EXPECT_EQ(shown(DateTriggerCalendar({locale, "Europe/Berlin"}).nextFireDate(nine, now)),
                  "2026-04-10T07:00:00Z")
            << locale;
    }
}

TEST(DateTriggerCalendarTest, RepetitionSettingsAndUnknownRawValues) {
    // Text that isn't wholly a finite number falls back to 60 seconds, so "10s" is not read as 10,
    // and "inf" and "nan" are refused although floating-point parsers commonly accept them.
    const std::vector<std::pair<std::optional<std::string>, double>> intervals{
        {std::nullopt, 60.0},
        {"10", 10.0},
        {"1.5", 1.5},
        {"+2", 2.0},
        {"-5", 60.0},
        {"abc", 60.0},
        {"", 60.0},
        {"10s", 60.0},
        {"inf", 60.0},
        {"nan", 60.0},
        // At or below zero reads as unset; a positive pause shorter than a second as a second.
        {"0", 60.0},
        {"-0", 60.0},
        {"0.001", 1.0},
        {"0.5", 1.0},
        {"1", 1.0},
    };
    for (const auto& [text, seconds] : intervals) {
        DateTrigger trigger;
        trigger.repeatInterval = text;
        EXPECT_EQ(DateTriggerCalendar::repeatInterval(trigger), seconds) << text.value_or("absent");
    }
    // The total is at least one: an absent, zero or negative count still means a single run.
    const std::vector<std::pair<std::optional<int64_t>, int64_t>> counts{
        {std::nullopt, 1}, {3, 3}, {1, 1}, {0, 1}, {-4, 1}};
    for (const auto& [count, total] : counts) {
        DateTrigger trigger;
        trigger.repeatCount = count;
        EXPECT_EQ(DateTriggerCalendar::repeatCount(trigger), total);
    }

    // Raw values outside the enums have to end in a defined choice, here running now and repeating
    // continuously.
    DateTrigger unknown;
    unknown.overduePolicy = static_cast<DateOverduePolicy>(9);
    unknown.repeatMode = static_cast<DateRepeatMode>(-1);
    EXPECT_EQ(DateTriggerCalendar::overduePolicy(unknown), DateOverduePolicy::runNow);
    EXPECT_EQ(DateTriggerCalendar::repeatMode(unknown), DateRepeatMode::continuous);
}

}  // namespace
}  // namespace orvex
