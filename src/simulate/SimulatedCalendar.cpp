#include "simulate/SimulatedCalendar.h"

#include <fmt/format.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>

#include "base/DateFormats.h"
#include "triggers/DateTriggerCalendar.h"

namespace orvex::simulate {

namespace {

// ICU answers an unknown identifier with the "unknown" zone, which behaves like GMT: taking it
// would quietly run every schedule in the wrong zone.
std::unique_ptr<icu::TimeZone> knownZone(const std::string& zoneID) {
    std::unique_ptr<icu::TimeZone> zone(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zoneID)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) {
        return nullptr;
    }
    return zone;
}

}  // namespace

bool isKnownTimeZone(const std::string& zoneID) {
    return knownZone(zoneID) != nullptr;
}

void useTimeZone(const std::string& zoneID) {
    if (!DateTriggerCalendar::useDefaultTimeZone(zoneID)) {
        throw std::invalid_argument("unknown time zone \"" + zoneID + "\"");
    }
}

struct LocalTimeFormat::Zone {
    std::unique_ptr<icu::TimeZone> zone;
};

LocalTimeFormat::LocalTimeFormat(const std::string& zoneID)
    : zone_(std::make_unique<Zone>(Zone{knownZone(zoneID)})) {
    if (!zone_->zone) {
        throw std::invalid_argument("unknown time zone \"" + zoneID + "\"");
    }
}

LocalTimeFormat::~LocalTimeFormat() = default;

std::string LocalTimeFormat::format(WallTime time) const {
    const auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch());
    int32_t rawOffset = 0;
    int32_t daylightOffset = 0;
    UErrorCode status = U_ZERO_ERROR;
    zone_->zone->getOffset(static_cast<UDate>(milliseconds.count()), false, rawOffset,
                           daylightOffset, status);
    if (U_FAILURE(status)) {
        rawOffset = 0;
        daylightOffset = 0;
    }
    const int32_t offsetMinutes = (rawOffset + daylightOffset) / 60000;
    // The local reading is the UTC reading of the shifted instant, with its "Z" replaced by the
    // offset.
    std::string text =
        formatISO8601(time + std::chrono::minutes(offsetMinutes), /*withFractionalSeconds=*/true);
    text.pop_back();
    const int32_t magnitude = std::abs(offsetMinutes);
    return text + fmt::format("{}{:02}:{:02}", offsetMinutes < 0 ? '-' : '+', magnitude / 60,
                              magnitude % 60);
}

void useLocale(const std::string& localeID) {
    const icu::Locale locale = icu::Locale::createFromName(localeID.c_str());
    if (locale.isBogus() || std::string(locale.getLanguage()).empty()) {
        throw std::invalid_argument("unknown locale \"" + localeID + "\"");
    }
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(locale, status);
    if (U_FAILURE(status)) {
        throw std::invalid_argument("unknown locale \"" + localeID + "\"");
    }
}

}  // namespace orvex::simulate
