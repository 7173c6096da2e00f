#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "platform/PowerEvents.h"

namespace orvex {

class BusConnection;
}  // namespace orvex

struct sd_bus_slot;

namespace orvex {

// Sleep, wake and power-off from systemd-logind on the system bus. PrepareForSleep(true) is
// will-sleep, PrepareForSleep(false) did-wake and PrepareForShutdown(true) will-power-off. So that
// the launchers of those events get to run before the machine goes down, the service holds a
// delay inhibitor lock ("sleep:shutdown") while the daemon runs; when logind announces sleep or
// shut-down the event is delivered, and the lock is let go once the runs it started have ended
// (runsPending answers false) or logind's own delay limit has passed, whichever comes first.
// After a wake, or a shut-down that was called off, the lock is taken again.
//
// Without logind (a container, a machine without systemd) the service delivers nothing and says
// why in unavailableReason(); everything else keeps working.
//
// Threads: create and destroy it on the main loop, which must outlive it; the bus is served by a
// thread of its own (until the loop watches descriptors) and every event arrives on the main loop.
class LogindPowerEvents final : public PowerEvents,
                                public std::enable_shared_from_this<LogindPowerEvents> {
  public:
    // `busAddress` replaces the system bus (tests run their own logind on a private bus).
    static std::shared_ptr<LogindPowerEvents> create(
        RunLoop& mainLoop, const std::optional<std::string>& busAddress = std::nullopt);
    ~LogindPowerEvents() override;
    LogindPowerEvents(const LogindPowerEvents&) = delete;
    LogindPowerEvents& operator=(const LogindPowerEvents&) = delete;

    // Whether shortcut runs are still under way; asked on the main loop after each event, and
    // again every pendingCheckInterval until it answers false. Unset, nothing is waited for.
    void setRunsPending(std::function<bool()> runsPending) {
        runsPending_ = std::move(runsPending);
    }
    static constexpr Duration pendingCheckInterval = std::chrono::milliseconds(50);

    const std::optional<std::string>& unavailableReason() const { return unavailable_; }
    // The longest logind waits for a delay lock before it goes ahead anyway.
    Duration delayLimit() const { return delayLimit_; }
    bool holdsDelayLock() const;

  private:
    LogindPowerEvents(RunLoop& mainLoop, const std::optional<std::string>& busAddress);
    void begin();
    // The bus's signal handlers; they call announced() on the bus thread.
    friend struct LogindSignals;
    // These run on the bus thread.
    void takeDelayLock();
    void announced(bool preparing, bool shutdown);
    // Main loop: delivers the event, then lets the lock go when the runs it started are done.
    void deliver(bool shutdown);
    void releaseWhenIdle(MonotonicTime deadline);
    void releaseDelayLock();

    RunLoop& mainLoop_;
    std::unique_ptr<BusConnection> connection_;
    sd_bus_slot* signalSlots_[2] = {nullptr, nullptr};
    std::optional<std::string> unavailable_;
    Duration delayLimit_ = std::chrono::seconds(5);
    std::function<bool()> runsPending_;
    TimerHandle holdTimer_;
    mutable std::mutex lockMutex_;
    int lockFd_ = -1;
};

}  // namespace orvex
