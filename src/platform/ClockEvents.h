#pragma once

#include <string>

#include "platform/EventChannel.h"

namespace orvex {

// Changes of the machine's wall clock that elapsed time does not show: the clock set by hand or
// stepped by time synchronisation, and a new time zone. Notifications arrive on the main loop.
class ClockEvents {
  public:
    virtual ~ClockEvents() = default;

    // The wall clock was set; it may now read any time, earlier or later.
    EventChannel<> onClockSet;
    // The machine's time zone changed, to the zone with this Olson name ("Europe/Berlin").
    EventChannel<std::string> onTimeZoneChanged;
};

}  // namespace orvex
