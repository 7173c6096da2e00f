#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/Clock.h"
#include "mcp/server/tools/ScreenReaderTool.h"
#include "platform/WindowServer.h"

namespace orvex::mcp {

// wait_until: polls for a window or an element to appear (or go) on `clock`, pausing with
// `sleep` between polls, so that tests run it on a manual clock. The element condition is
// looked for with its own ScreenReaderTool. Blocks the calling thread (a scheduler thread) for
// at most the call's time-out; safe from any thread.
class WaitTool {
  public:
    static constexpr double kDefaultTimeoutSeconds = 10;
    static constexpr double kMaxTimeoutSeconds = 120;
    static constexpr double kDefaultPollSeconds = 0.5;
    // Shorter pauses would only spin: no desktop changes that fast for an agent.
    static constexpr double kMinPollSeconds = 0.05;

    WaitTool(std::shared_ptr<Workspace> workspace, std::shared_ptr<WindowServer> windowServer,
             std::shared_ptr<Accessibility> accessibility, const Clock& clock,
             std::function<void(Duration)> sleep);

    nlohmann::json waitUntil(const nlohmann::json& arguments) const;

  private:
    std::shared_ptr<Workspace> workspace_;
    std::shared_ptr<WindowServer> windowServer_;
    ScreenReaderTool screenReader_;
    const Clock& clock_;
    std::function<void(Duration)> sleep_;
};

}  // namespace orvex::mcp
