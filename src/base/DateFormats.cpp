/*
 * Converts wall time to and from two stored forms: seconds counted from a 2001 reference date, and
 * ISO 8601 text in UTC. Parsing walks the text once with a shared position that small helpers move
 * forward, and gives up at the first part that does not fit. The pieces are then checked as a
 * calendar date, shifted by the zone offset and range-checked before they become clock time.
 */
#include "base/DateFormats.h"

#include <fmt/format.h>

#include <chrono>
#include <cmath>

namespace orvex {

using namespace std::chrono;

double referenceSeconds(WallTime time) {
    return duration<double>(time.time_since_epoch()).count() - kReferenceDateUnixSeconds;
}

WallTime fromReferenceSeconds(double seconds) {
    return WallTime{
        duration_cast<WallTime::duration>(duration<double>(seconds + kReferenceDateUnixSeconds))};
}

// The comparison is negated so that NaN, which compares false with everything, is refused along
// with infinities and large values.
std::optional<WallTime> checkedFromReferenceSeconds(double seconds) {
    // 8e9 seconds either side of 2001 stays inside the wall clock's range with room to spare.
    if (!(std::abs(seconds) < 8e9)) {
        return std::nullopt;
    }
    return fromReferenceSeconds(seconds);
}

std::string formatISO8601(WallTime time, bool withFractionalSeconds) {
    // Rounding down rather than towards zero keeps times before 1970 right: one second before the
    // epoch gives 1969-12-31 and 23:59:59, not a negative time of day.
    const auto dayStart = floor<days>(time);
    const year_month_day date{dayStart};
    const hh_mm_ss clock{floor<milliseconds>(time - dayStart)};
    std::string text =
        fmt::format("{:04d}-{:02d}-{:02d}T{:02d}:{:02d}:{:02d}", static_cast<int>(date.year()),
                    static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                    clock.hours().count(), clock.minutes().count(), clock.seconds().count());
    if (withFractionalSeconds) {
        text += fmt::format(".{:03d}", clock.subseconds().count());
    }
    text += 'Z';
    return text;
}

namespace {

// Reads exactly `width` decimal digits at `position`.
std::optional<int> digits(std::string_view text, size_t& position, size_t width) {
    // On failure the position stays where it was; it moves only once the full width has been read.
    if (position + width > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (size_t i = 0; i < width; ++i) {
        const char c = text[position + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    position += width;
    return value;
}

// Steps over `c` only when it is next. A mismatch leaves the position alone, so callers can try
// alternatives in a row or ignore the result for an optional character.
bool expect(std::string_view text, size_t& position, char c) {
    if (position < text.size() && text[position] == c) {
        ++position;
        return true;
    }
    return false;
}

}  // namespace

std::optional<WallTime> parseISO8601(std::string_view text) {
    size_t at = 0;
    const auto y = digits(text, at, 4);
    if (!y || !expect(text, at, '-'))
        return std::nullopt;
    const auto mo = digits(text, at, 2);
    if (!mo || !expect(text, at, '-'))
        return std::nullopt;
    const auto d = digits(text, at, 2);
    if (!d || !(expect(text, at, 'T') || expect(text, at, 't')))
        return std::nullopt;
    const auto h = digits(text, at, 2);
    if (!h || !expect(text, at, ':'))
        return std::nullopt;
    const auto mi = digits(text, at, 2);
    if (!mi || !expect(text, at, ':'))
        return std::nullopt;
    const auto s = digits(text, at, 2);
    if (!s)
        return std::nullopt;

    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)},
                              day{static_cast<unsigned>(*d)}};
    // Digits alone admit month 13 or 30 February, which ok() refuses. A leap second written as 60
    // is refused too.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }

    nanoseconds fraction{0};
    if (expect(text, at, '.') || expect(text, at, ',')) {
        const size_t start = at;
        int64_t scale = 100'000'000;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
            // The first digit is worth 100,000,000 ns and each next one a tenth of that, so ".25"
            // gives 200,000,000 + 50,000,000. After nine digits the scale is 0, and further digits
            // are read but add nothing.
            fraction += nanoseconds{(text[at] - '0') * scale};
            scale /= 10;
            ++at;
        }
        if (at == start)
            return std::nullopt;
    }

    minutes offset{0};
    if (expect(text, at, 'Z') || expect(text, at, 'z')) {
        // UTC.
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        const int sign = text[at] == '-' ? -1 : 1;
        ++at;
        const auto oh = digits(text, at, 2);
        if (!oh || *oh > 23)
            return std::nullopt;
        int om = 0;
        if (at < text.size()) {
            // The colon is optional, so the result is ignored. "+02" never gets here, while "+02:"
            // fails below for want of minutes.
            expect(text, at, ':');
            const auto parsed = digits(text, at, 2);
            if (!parsed || *parsed > 59)
                return std::nullopt;
            om = *parsed;
        }
        // The offset is how far local time is ahead of UTC, hence subtracted later: "-05:30" gives
        // -330 minutes, and 12:00 there becomes 17:30 UTC.
        offset = minutes{sign * (*oh * 60 + om)};
    } else {
        return std::nullopt;
    }
    if (at != text.size()) {
        return std::nullopt;
    }

    // Whole seconds first: every four-digit year fits them, while the clock's nanoseconds reach
    // only from 1677 to 2262, and a date outside that range is refused rather than wrapped.
    const auto utc = sys_days{date} + hours{*h} + minutes{*mi} + std::chrono::seconds{*s} - offset;
    // Both bounds are exclusive, which leaves room for the fraction of under a second added
    // afterwards without overflow.
    if (utc <= time_point_cast<std::chrono::seconds>(WallTime::min()) ||
        utc >= time_point_cast<std::chrono::seconds>(WallTime::max())) {
        return std::nullopt;
    }
    return time_point_cast<WallTime::duration>(utc) + fraction;
}

}  // namespace orvex
