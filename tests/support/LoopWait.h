#pragma once

#include <chrono>
#include <functional>

#include "base/RunLoop.h"

namespace orvex::testing {

// Runs `loop` on the calling thread until `done`, for tests whose events come from the kernel
// (inotify descriptors the loop watches) and so take real time to arrive. The bound is only reached
// when the awaited event never comes; true when `done` came about first.
inline bool runLoopUntil(RunLoop& loop, const std::function<bool()>& done,
                         std::chrono::seconds bound = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        if (!loop.performNext()) {
            loop.pollDescriptors(std::chrono::milliseconds(2));
        }
    }
    return true;
}

}  // namespace orvex::testing
