#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/Clock.h"

namespace orvex {

// Seconds from the Unix epoch to 2001-01-01T00:00:00Z, the reference date of stored dates.
constexpr double kReferenceDateUnixSeconds = 978307200.0;

// A stored date: seconds since 2001-01-01T00:00:00Z, with fractions.
double referenceSeconds(WallTime time);
WallTime fromReferenceSeconds(double seconds);
// The same for a stored date read from outside: nothing when wall time (nanoseconds in 64 bits,
// about 292 years either side of 1970) cannot hold it, or when it is not a number.
std::optional<WallTime> checkedFromReferenceSeconds(double seconds);

// "2026-12-12T15:31:01Z", or with milliseconds "2026-12-12T15:31:01.123Z"; always UTC.
std::string formatISO8601(WallTime time, bool withFractionalSeconds = false);

// Reads "YYYY-MM-DDTHH:MM:SS" with optional fractional seconds and a zone of "Z", "+HH:MM",
// "+HHMM" or "+HH" (or "-"). Returns nothing for anything else, including impossible dates.
std::optional<WallTime> parseISO8601(std::string_view text);

}  // namespace orvex
