#include "simulate/SimulatedCalendar.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>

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
