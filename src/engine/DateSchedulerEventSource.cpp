#include "engine/DateSchedulerEventSource.h"

#include <variant>

#include "engine/OXEngine.h"
#include "triggers/DateScheduler.h"

namespace orvex {
namespace {

std::vector<Launcher> dateLaunchers(const DataStore& store) {
    std::vector<Launcher> launchers;
    for (const Launcher& launcher : store.launchers) {
        if (std::holds_alternative<DateTrigger>(launcher.trigger)) {
            launchers.push_back(launcher);
        }
    }
    return launchers;
}

}  // namespace

DateSchedulerEventSource::DateSchedulerEventSource(std::shared_ptr<DateScheduler> scheduler)
    : scheduler_(std::move(scheduler)) {}

void DateSchedulerEventSource::start(OXEngine& engine) {
    engine_ = engine.weak_from_this();
    isStarted_ = true;
    // The subscription is this source's member, so the engine never calls a source that is gone.
    documentSubscription_ =
        engine.observeDataStore([this](const DataStore& store) { documentChanged(store); });
    plan(engine.dataStore());
}

void DateSchedulerEventSource::stop() {
    isStarted_ = false;
    documentSubscription_.cancel();
    scheduler_->stopAll();
    planned_.clear();
}

void DateSchedulerEventSource::documentChanged(const DataStore& store) {
    if (!isStarted_ || dateLaunchers(store) == planned_) {
        return;
    }
    // The scheduler keeps plans of launchers it is not given again, so everything is dropped
    // first; a deleted launcher must not fire on.
    scheduler_->stopAll();
    plan(store);
}

void DateSchedulerEventSource::plan(const DataStore& store) {
    planned_ = dateLaunchers(store);
    scheduler_->start(planned_, [weak = engine_](EntityID launcherID) {
        if (auto engine = weak.lock()) {
            engine->fireShortcutsForLauncher(launcherID);
        }
    });
}

}  // namespace orvex
