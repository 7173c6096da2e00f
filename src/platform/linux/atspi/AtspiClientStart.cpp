#include "platform/linux/atspi/AtspiClientStart.h"

#include <atspi/atspi.h>

#include <mutex>

namespace orvex {

bool startAtspiClient() {
    static std::once_flag once;
    static bool connected = false;
    // 0: connected now; 1: connected before; 2: no bus. libatspi does not try a failed
    // connection again, so neither does this.
    std::call_once(once, [] { connected = atspi_init() != 2; });
    return connected;
}

}  // namespace orvex
