#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/EngineEventSource.h"
#include "model/DataStore.h"
#include "model/Launcher.h"
#include "platform/EventChannel.h"

namespace orvex {

class DateScheduler;

// Connects the date scheduler to the engine while it runs: start() plans every date launcher of
// the engine's document with fireShortcutsForLauncher as the handler, stop() drops every plan.
// When the engine publishes a document whose date launchers differ from the planned ones (a
// reload after a change on another machine, an edit), only the launchers that were added,
// deleted or given another trigger are planned again, so that the repetitions of the others go
// on undisturbed.
//
// Timers count elapsed time, so the plans are turned back into wall-clock times whenever the
// machine wakes, its clock is set or its time zone changes (the platform's power and clock
// events); a new zone becomes the process's default first, since the calendar library keeps a
// copy of the zone it read at its first use.
//
// Lives on the main thread with the engine and the scheduler; every member is called there.
class DateSchedulerEventSource final : public EngineEventSource {
  public:
    explicit DateSchedulerEventSource(std::shared_ptr<DateScheduler> scheduler);

    void start(OXEngine& engine) override;
    void stop() override;
    // The engine published `store`; plans again the date launchers that changed. Nothing while
    // stopped.
    void documentChanged(const DataStore& store);

    const std::shared_ptr<DateScheduler>& scheduler() const { return scheduler_; }

    // Told why the launchers were planned again ("the machine woke"), for the host's log.
    std::function<void(std::string_view reason)> onReplanned;

  private:
    void plan(const DataStore& store);
    void replan(std::string_view reason);
    void timeZoneChanged(const std::string& zoneID);

    std::shared_ptr<DateScheduler> scheduler_;
    std::weak_ptr<OXEngine> engine_{};
    bool isStarted_ = false;
    // The date launchers of the last plan, in document order.
    std::vector<Launcher> planned_{};
    std::vector<Subscription> subscriptions_{};
};

}  // namespace orvex
