#pragma once

#include "platform/PlatformChoice.h"

namespace orvex::fake {

// The simulated desktop as a backend of the platform choice. The user's secrets and the synced
// folder are files, not desktop services, and the clock and time zone belong to the machine, so
// they are the machine's real ones even here: a token stored today is there tomorrow.
ConnectedPlatform connectFakePlatform(RunLoop& loop, const PlatformSettings& settings, bool named);

}  // namespace orvex::fake
