#pragma once

#include <cstdint>

namespace orvex {

// What the system event monitor reports, with its stored raw values. The monitor never reports
// willRestart; the case exists so that the engine's mapping names it and fires nothing for it.
enum class SystemEvent : int32_t {
    willSleep = 0,
    didWake = 1,
    willShutdown = 2,
    willRestart = 3,
    networkGained = 4,
    networkLost = 5,
};

}  // namespace orvex
