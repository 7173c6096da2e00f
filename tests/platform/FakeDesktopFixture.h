#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex::fake {

// A simulated desktop on a manually driven main loop.
class FakeDesktopFixture : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<FakeDesktop> desktop = FakeDesktop::create(loop);
    Platform platform = desktop->platform();

    void runLoop() { driver.runUntilIdle(); }
};

}  // namespace orvex::fake
