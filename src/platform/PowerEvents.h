#pragma once

#include "platform/EventChannel.h"

namespace orvex {

// The machine's power transitions. Notifications arrive on the main loop; sleep and power-off
// arrive before they happen, while the process can still act.
class PowerEvents {
  public:
    virtual ~PowerEvents() = default;

    EventChannel<> onWillSleep;
    EventChannel<> onDidWake;
    EventChannel<> onWillPowerOff;
};

}  // namespace orvex
