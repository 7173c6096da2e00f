#pragma once

#include <string>

namespace orvex::simulate {

// The calendar settings a simulation runs with. Date launchers and date placeholders follow the
// process's default time zone and locale, so a simulation sets both explicitly: its output must
// not depend on the machine it runs on. One simulation per process.

// Makes `zoneID` ("Europe/Berlin", "UTC") the process's time zone; throws std::invalid_argument
// naming it when no such zone is known.
void useTimeZone(const std::string& zoneID);
// Makes `localeID` ("en_US") the process's locale; throws std::invalid_argument when it is not a
// locale with data.
void useLocale(const std::string& localeID);

}  // namespace orvex::simulate
