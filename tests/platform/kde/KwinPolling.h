#pragma once

#include <chrono>
#include <functional>

#include "base/LoopDriver.h"

namespace orvex::testing {

// Takes in what a real KWin sends (bus messages, work posted from the bus's thread) until `done`
// holds; false when it does not within the bound, which only keeps a broken compositor from
// hanging the test.
inline bool pollKwinUntil(RunLoop& loop, LoopDriver& driver, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        loop.pollDescriptors(std::chrono::milliseconds(50));
        driver.runUntilIdle();
    }
    return true;
}

}  // namespace orvex::testing
