#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "base/Clock.h"

namespace orvex::simulate {

// The calendar settings a simulation runs with. Date launchers and date placeholders follow the
// process's default time zone and locale, so a simulation sets both explicitly: its output must
// not depend on the machine it runs on. One simulation per process.

// The dates a simulated clock may show: far beyond any schedule's interest, and well inside what
// the clock can count even after the longest advance.
inline constexpr WallTime kEarliestSimulatedTime{std::chrono::seconds{0}};         // 1970
inline constexpr WallTime kLatestSimulatedTime{std::chrono::seconds{7258118400}};  // 2200
inline constexpr const char* kSimulatedTimeRange =
    "from 1970-01-01T00:00:00Z to 2200-01-01T00:00:00Z";
inline bool isWithinSimulatedTime(WallTime time) {
    return time >= kEarliestSimulatedTime && time <= kLatestSimulatedTime;
}

// True when ICU knows `zoneID` as a time zone.
bool isKnownTimeZone(const std::string& zoneID);
// Makes `zoneID` ("Europe/Berlin", "UTC") the process's time zone; throws std::invalid_argument
// naming it when no such zone is known.
void useTimeZone(const std::string& zoneID);
// Writes wall times as the clock on the wall of `zoneID` shows them, with the zone's offset at
// that instant: "2026-03-29T03:30:00.000+02:00".
class LocalTimeFormat {
  public:
    // Throws std::invalid_argument naming the zone when no such zone is known.
    explicit LocalTimeFormat(const std::string& zoneID);
    ~LocalTimeFormat();
    LocalTimeFormat(const LocalTimeFormat&) = delete;
    LocalTimeFormat& operator=(const LocalTimeFormat&) = delete;

    std::string format(WallTime time) const;

  private:
    struct Zone;
    std::unique_ptr<Zone> zone_;
};

// Makes `localeID` ("en_US") the process's locale; throws std::invalid_argument when it is not a
// locale with data.
void useLocale(const std::string& localeID);

}  // namespace orvex::simulate
