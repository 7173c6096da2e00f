#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "base/Clock.h"
#include "coach/observation/PointerHelpTarget.h"
#include "platform/EventChannel.h"

namespace orvex {

// Remembers which described element of the application's own interface the pointer is on, and
// for a short while the one it was on last, so that a question asked just after the pointer left
// a control is still about that control. The editor reports targets; the coach asks for the focus.
// Times are the injectable clock's monotonic instants. Each change is atomic from any thread;
// observers of the current target are called on the thread that changed it, outside the lock, so
// changes made on several threads at once may be reported out of order (the editor reports from
// its interface thread alone).
class PointerHelpCenter {
  public:
    // The target under the pointer, or none when the pointer left every described element.
    void update(const std::optional<PointerHelpTarget>& target, MonotonicTime now);
    // The element with that identifier (any element, without one) is no longer under the pointer.
    void clear(const std::optional<std::string>& identifier, MonotonicTime now);
    // Keeps a target as the last one without making it current.
    void remember(const PointerHelpTarget& target, MonotonicTime now);
    // The current target, else the last one when it was left no more than `maxAge` before `now`.
    std::optional<PointerHelpFocus> focus(Duration maxAge, MonotonicTime now) const;

    std::optional<PointerHelpTarget> currentTarget() const;
    std::optional<PointerHelpTarget> lastTarget() const;
    std::optional<MonotonicTime> lastTargetDate() const;

    // Called with the new current target whenever it changes (not when the same one is reported).
    [[nodiscard]] Subscription observeCurrentTarget(
        std::function<void(const std::optional<PointerHelpTarget>&)> observer) {
        return currentTargetChanged_.subscribe(std::move(observer));
    }

    // Forgets every target, as at start.
    void reset();

  private:
    mutable std::mutex mutex_;
    std::optional<PointerHelpTarget> currentTarget_;
    std::optional<PointerHelpTarget> lastTarget_;
    std::optional<MonotonicTime> lastTargetDate_;
    EventChannel<std::optional<PointerHelpTarget>> currentTargetChanged_;
};

}  // namespace orvex
