#include "engine/DateSchedulerEventSource.h"

#include <map>
#include <variant>

#include "engine/OXEngine.h"
#include "platform/ClockEvents.h"
#include "platform/PowerEvents.h"
#include "triggers/DateScheduler.h"
#include "triggers/DateTriggerCalendar.h"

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
    // The subscriptions are this source's members, so nothing calls a source that is gone.
    subscriptions_.push_back(
        engine.observeDataStore([this](const DataStore& store) { documentChanged(store); }));
    const Platform& platform = engine.platform();
    subscriptions_.push_back(
        platform.powerEvents->onDidWake.subscribe([this] { replan("the machine woke"); }));
    subscriptions_.push_back(
        platform.clockEvents->onClockSet.subscribe([this] { replan("the clock was set"); }));
    subscriptions_.push_back(platform.clockEvents->onTimeZoneChanged.subscribe(
        [this](const std::string& zoneID) { timeZoneChanged(zoneID); }));
    plan(engine.dataStore());
}

void DateSchedulerEventSource::stop() {
    isStarted_ = false;
    subscriptions_.clear();
    scheduler_->stopAll();
    planned_.clear();
}

void DateSchedulerEventSource::documentChanged(const DataStore& store) {
    if (!isStarted_) {
        return;
    }
    std::vector<Launcher> current = dateLaunchers(store);
    if (current == planned_) {
        return;
    }
    std::map<EntityID, const TriggerType*> before;
    for (const Launcher& launcher : planned_) {
        before.emplace(launcher.id, &launcher.trigger);
    }
    // A renamed launcher keeps its plan; a new or changed trigger is planned afresh.
    for (const Launcher& launcher : current) {
        const auto found = before.find(launcher.id);
        if (found == before.end() || *found->second != launcher.trigger) {
            scheduler_->reschedule(launcher);
        }
        if (found != before.end()) {
            before.erase(found);
        }
    }
    // What is left was deleted or is no longer a date launcher: it must not fire on.
    for (const auto& [id, trigger] : before) {
        scheduler_->unschedule(id);
    }
    planned_ = std::move(current);
}

void DateSchedulerEventSource::plan(const DataStore& store) {
    planned_ = dateLaunchers(store);
    scheduler_->start(planned_, [weak = engine_](EntityID launcherID) {
        if (auto engine = weak.lock()) {
            engine->fireShortcutsForLauncher(launcherID);
        }
    });
}

void DateSchedulerEventSource::replan(std::string_view reason) {
    if (!isStarted_) {
        return;
    }
    if (onReplanned) {
        onReplanned(reason);
    }
    scheduler_->replan();
}

void DateSchedulerEventSource::timeZoneChanged(const std::string& zoneID) {
    // A zone the calendar library does not know leaves the old one in place; the plans are
    // made again all the same, from the zone the process has.
    DateTriggerCalendar::useDefaultTimeZone(zoneID);
    replan("the time zone changed to " + zoneID);
}

}  // namespace orvex
