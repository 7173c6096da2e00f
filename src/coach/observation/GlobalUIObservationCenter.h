#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "base/Executor.h"
#include "base/RunLoop.h"
#include "coach/observation/GlobalUIObservation.h"
#include "platform/EventChannel.h"
#include "platform/Platform.h"

namespace orvex {

// Watches the element of any application under the pointer (or with the keyboard focus) while
// monitoring, and publishes it with the permissions it depends on. The centre, its timer and
// what it publishes belong to the main loop; the accessibility reads, which wait on other
// applications, run on the capture executor and their result hops back to the loop, so a slow
// application never stalls the loop (a tick that finds a capture still running skips). A test
// hands the loop itself as the capture executor to keep everything on one thread.
class GlobalUIObservationCenter : public std::enable_shared_from_this<GlobalUIObservationCenter> {
  public:
    static constexpr Duration kDefaultPollingInterval = std::chrono::milliseconds(650);

    // `captureExecutor` must outlive the centre.
    static std::shared_ptr<GlobalUIObservationCenter> create(
        RunLoop& loop, Platform platform, Executor& captureExecutor,
        Duration pollingInterval = kDefaultPollingInterval);

    ~GlobalUIObservationCenter();

    // Refreshes once and polls every interval until stop().
    void start();
    void stop();
    // Re-reads the permissions and, with Accessibility, the element under the pointer.
    void refresh();
    // Asks for Accessibility at most once per run, and only while it is missing.
    void requestAccessibilityPermission();
    void openAccessibilitySettings();
    void requestScreenRecordingPermission();
    void openScreenRecordingSettings();

    const std::optional<GlobalUIObservation>& observation() const { return observation_; }
    bool accessibilityGranted() const { return accessibilityGranted_; }
    bool screenRecordingGranted() const { return screenRecordingGranted_; }
    bool isMonitoring() const { return isMonitoring_; }
    Duration pollingInterval() const { return pollingInterval_; }

    // Called on the loop after every change of what the centre publishes. Every capture replaces
    // the observation and notifies, even when only its time changed.
    [[nodiscard]] Subscription observeChanges(std::function<void()> observer) {
        return changed_.subscribe(std::move(observer));
    }

  private:
    struct Capture {
        bool accessibilityGranted = false;
        bool screenRecordingGranted = false;
        std::optional<GlobalUIObservation> observation;
    };

    GlobalUIObservationCenter(RunLoop& loop, Platform platform, Executor& captureExecutor,
                              Duration pollingInterval);
    static Capture capture(const Platform& platform, WallTime now);
    void publish(Capture capture, std::uint64_t generation);

    RunLoop& loop_;
    Platform platform_;
    Executor& captureExecutor_;
    Duration pollingInterval_;
    TimerHandle timer_;
    bool captureInFlight_ = false;
    // A refresh asked for while a capture runs is run once that capture ends, so that the
    // permission a user just granted is read after, not before, the grant.
    bool refreshAgain_ = false;
    // Advanced by stop(): a capture begun before it is not published after it.
    std::uint64_t generation_ = 0;
    bool askedForAccessibility_ = false;
    std::optional<GlobalUIObservation> observation_;
    bool accessibilityGranted_ = false;
    bool screenRecordingGranted_ = false;
    bool isMonitoring_ = false;
    EventChannel<> changed_;
};

}  // namespace orvex
