#pragma once

#include "platform/EventChannel.h"

namespace orvex {

// Changes of the machine's network configuration (an interface came up or went down, an address
// or route changed). Whether the internet is reachable is for the consumer to find out: a change
// says only that it may differ. Notifications arrive on the main loop.
class NetworkEvents {
  public:
    virtual ~NetworkEvents() = default;

    EventChannel<> onNetworkConfigurationChanged;
};

}  // namespace orvex
