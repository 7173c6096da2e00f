#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include "base/RunLoop.h"
#include "persistence/LegacyAppDetector.h"

namespace orvex {

// Follows the earlier application starting while the engine runs, so that the user hears of the
// conflict then rather than from hotkeys that fire twice. No event tells an unprivileged process
// that another program started, so it looks at the processes every `interval` on the loop's
// clock, and reports each earlier application once, until none runs any more.
//
// Threads: create, start, stop and destroy it on the loop's thread; it reports there.
class LegacyAppWatch {
  public:
    using Finder = std::function<std::optional<LegacyAppDetector::RunningApp>()>;
    using Started = std::function<void(const LegacyAppDetector::RunningApp&)>;
    static constexpr std::chrono::seconds kDefaultInterval{5};

    // `find` looks for the earlier application (LegacyAppDetector::findRunningLegacyApp).
    LegacyAppWatch(RunLoop& loop, Started onStarted, Finder find,
                   Duration interval = kDefaultInterval);
    ~LegacyAppWatch() { stop(); }
    LegacyAppWatch(const LegacyAppWatch&) = delete;
    LegacyAppWatch& operator=(const LegacyAppWatch&) = delete;

    // One already running when the watch starts is not news: the start-up check has told of it.
    void start();
    void stop();
    bool isWatching() const { return timer_.isActive(); }

  private:
    void look();

    RunLoop& loop_;
    Started onStarted_;
    Finder find_;
    Duration interval_;
    TimerHandle timer_;
    bool reported_ = false;
};

}  // namespace orvex
