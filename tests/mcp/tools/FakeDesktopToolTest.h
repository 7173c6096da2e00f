#pragma once

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::mcp::testing {

// A simulated desktop on a manual clock. Tools answer from a scheduler thread while the
// desktop delivers on the loop, so callInBackground() runs the tool on its own thread and the
// test drives the loop until the answer is there.
class FakeDesktopToolTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);

    template <typename Call>
    auto callInBackground(Call call) {
        return std::async(std::launch::async, std::move(call));
    }

    // Advances the clock in steps of `step` until `answer` is ready; at most `limit` steps.
    template <typename Future>
    auto driveUntilReady(Future& answer, Duration step = std::chrono::milliseconds(100),
                         int limit = 2000) {
        for (int count = 0; count < limit; ++count) {
            if (answer.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready) {
                break;
            }
            driver.advance(step);
        }
        return answer.get();
    }
};

}  // namespace orvex::mcp::testing
