#pragma once

#include <memory>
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
// reload after a change on another machine, an edit), the scheduler plans again from it, so that
// a new or changed date launcher fires without a restart of the engine; a document with the same
// date launchers leaves the plans, and repetitions under way, as they are.
//
// Lives on the main thread with the engine and the scheduler; every member is called there.
class DateSchedulerEventSource final : public EngineEventSource {
  public:
    explicit DateSchedulerEventSource(std::shared_ptr<DateScheduler> scheduler);

    void start(OXEngine& engine) override;
    void stop() override;
    // The engine published `store`; plans again when its date launchers changed. Nothing while
    // stopped.
    void documentChanged(const DataStore& store);

    const std::shared_ptr<DateScheduler>& scheduler() const { return scheduler_; }

  private:
    void plan(const DataStore& store);

    std::shared_ptr<DateScheduler> scheduler_;
    std::weak_ptr<OXEngine> engine_{};
    bool isStarted_ = false;
    // The date launchers of the last plan, in document order.
    std::vector<Launcher> planned_{};
    Subscription documentSubscription_{};
};

}  // namespace orvex
