#include "triggers/DateScheduler.h"

#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "platform/AlertPresenter.h"

namespace orvex {
namespace {

// No timer waits longer than this. A moment further out than a century will not come while the
// process runs, and a longer wait would overflow the loop clock's arithmetic.
constexpr double kLongestWaitSeconds = 100.0 * 365.25 * 24 * 60 * 60;

Duration waitOf(double seconds) {
    return durationFromSeconds(std::clamp(seconds, 0.0, kLongestWaitSeconds));
}

Duration waitUntil(WallTime date, WallTime now) {
    return waitOf(std::chrono::duration<double>(date - now).count());
}

const DateTrigger* dateTrigger(const Launcher& launcher) {
    return std::get_if<DateTrigger>(&launcher.trigger);
}

}  // namespace

std::shared_ptr<DateScheduler> DateScheduler::create(RunLoop& loop,
                                                     std::shared_ptr<AlertPresenter> alertPresenter,
                                                     CalendarSettings calendarSettings) {
    return std::shared_ptr<DateScheduler>(
        new DateScheduler(loop, std::move(alertPresenter), std::move(calendarSettings)));
}

DateScheduler::DateScheduler(RunLoop& loop, std::shared_ptr<AlertPresenter> alertPresenter,
                             CalendarSettings calendarSettings)
    : loop_(loop),
      alertPresenter_(std::move(alertPresenter)),
      calendar_(std::move(calendarSettings)) {}

DateScheduler::~DateScheduler() {
    // The timers hold the scheduler weakly and would do nothing; cancelling them keeps the loop
    // from waking for them at all.
    stopAll();
}

void DateScheduler::start(const std::vector<Launcher>& launchers, Handler handler) {
    handler_ = std::move(handler);
    for (const Launcher& launcher : launchers) {
        if (const DateTrigger* trigger = dateTrigger(launcher)) {
            triggers_[launcher.id] = *trigger;
            scheduleNext(launcher.id, *trigger);
        }
    }
}

void DateScheduler::start(const DataStore& dataStore, Handler handler) {
    start(dataStore.launchers, std::move(handler));
}

void DateScheduler::reschedule(const Launcher& launcher) {
    cancel(launcher.id);
    if (const DateTrigger* trigger = dateTrigger(launcher)) {
        triggers_[launcher.id] = *trigger;
        scheduleNext(launcher.id, *trigger);
    } else {
        triggers_.erase(launcher.id);
    }
}

void DateScheduler::unschedule(EntityID launcherID) {
    cancel(launcherID);
    triggers_.erase(launcherID);
}

void DateScheduler::stopAll() {
    for (auto& [id, timer] : timers_) {
        timer.cancel();
    }
    ++stops_;
    // Their answers, which come with no button, find the plan gone and do nothing.
    const auto alerts = std::exchange(openAlerts_, {});
    for (const auto& [id, alert] : alerts) {
        alertPresenter_->dismiss(alert);
    }
    timers_.clear();
    triggers_.clear();
    occurrences_.clear();
    pendingQuestions_.clear();
}

void DateScheduler::replan() {
    const uint64_t stops = stops_;
    const std::vector<std::pair<EntityID, WallTime>> waiting(occurrences_.begin(),
                                                             occurrences_.end());
    for (const auto& [id, occurrence] : waiting) {
        // A launcher fired here runs the handler, which may stop the scheduler or plan anew.
        if (stops_ != stops) {
            return;
        }
        const auto planned = occurrences_.find(id);
        const auto known = triggers_.find(id);
        if (planned == occurrences_.end() || planned->second != occurrence ||
            known == triggers_.end()) {
            continue;
        }
        const DateTrigger trigger = known->second;
        renewPlan(id);
        const WallTime now = loop_.clock().wallNow();
        if (occurrence > now) {
            // Recomputed rather than kept: after a change of time zone the same time of day is
            // another moment.
            scheduleNext(id, trigger);
        } else if (now - occurrence <= onTimeGrace) {
            timerFired(id, trigger);
        } else {
            handleOverdue(id, trigger);
        }
    }
}

std::optional<WallTime> DateScheduler::nextFireDate(const DateTrigger& trigger) const {
    return calendar_.nextFireDate(trigger, loop_.clock().wallNow());
}

bool DateScheduler::isPlanned(EntityID launcherID) const {
    const auto found = timers_.find(launcherID);
    return found != timers_.end() && found->second.isActive();
}

std::optional<WallTime> DateScheduler::plannedOccurrence(EntityID launcherID) const {
    const auto found = occurrences_.find(launcherID);
    return found == occurrences_.end() ? std::nullopt : std::optional<WallTime>(found->second);
}

std::vector<EntityID> DateScheduler::plannedLaunchers() const {
    std::vector<EntityID> planned;
    for (const auto& [id, timer] : timers_) {
        if (timer.isActive()) {
            planned.push_back(id);
        }
    }
    return planned;
}

DateScheduler::Ticket DateScheduler::ticket(EntityID id) const {
    const auto found = launcherEpochs_.find(id);
    return Ticket{stops_, found == launcherEpochs_.end() ? 0 : found->second};
}

void DateScheduler::scheduleNext(EntityID id, const DateTrigger& trigger) {
    const auto date = nextFireDate(trigger);
    if (!date) {
        dropTimer(id);
        return;
    }
    // The clock is read again: the computation only yields moments after its own "now", so the
    // occurrence is overdue only when time moved past it meanwhile (a slow or sleeping machine).
    const WallTime now = loop_.clock().wallNow();
    if (*date <= now) {
        handleOverdue(id, trigger);
        return;
    }
    keepTimer(id, loop_.asyncAfter(waitUntil(*date, now),
                                   [weak = weak_from_this(), id, trigger, ticket = ticket(id)] {
                                       auto self = weak.lock();
                                       if (self && self->isCurrent(id, ticket)) {
                                           self->timerFired(id, trigger);
                                       }
                                   }));
    occurrences_[id] = *date;
}

void DateScheduler::handleOverdue(EntityID id, const DateTrigger& trigger) {
    switch (DateTriggerCalendar::overduePolicy(trigger)) {
        case DateOverduePolicy::skip:
            scheduleNext(id, trigger);
            return;
        case DateOverduePolicy::ask:
            askAboutOverdue(id, trigger);
            return;
        case DateOverduePolicy::runNow: {
            const Ticket before = ticket(id);
            fire(id);
            if (isCurrent(id, before)) {
                scheduleNext(id, trigger);
            }
            return;
        }
    }
}

void DateScheduler::askAboutOverdue(EntityID id, const DateTrigger& trigger) {
    if (!alertPresenter_) {
        scheduleNext(id, trigger);
        return;
    }
    AlertRequest question{
        std::string(overdueAlertMessage),
        std::string(overdueAlertInformativeText),
        {std::string(runNowButton), std::string(skipButton)},
    };
    // The answer comes later on the main loop; until then the launcher has no timer, and the
    // other launchers go on being planned.
    pendingQuestions_.insert(id);
    auto shown = std::make_shared<std::optional<AlertPresenter::AlertID>>();
    *shown = alertPresenter_->presentDismissible(
        question, [weak = weak_from_this(), id, trigger, asked = ticket(id),
                   shown](const AlertResponse& response) {
            auto self = weak.lock();
            if (self && *shown) {
                self->forgetAlert(id, **shown);
            }
            // Once stopped, the engine fires nothing, and a later start makes plans of its own.
            if (!self || self->stops_ != asked.stops) {
                return;
            }
            // Only "Run Now" fires; "Skip" and an alert closed without an answer do not.
            const bool runsNow = response.buttonIndex == std::optional<size_t>(0);
            if (!self->isCurrent(id, asked)) {
                // The launcher was edited while the question was up, and the presenter could not
                // take the question back. The new plan stands; the answer still counts for the
                // occurrence asked about, as long as the launcher is still a date launcher here.
                if (runsNow && self->triggers_.contains(id)) {
                    self->fire(id);
                }
                return;
            }
            if (const auto found = self->pendingQuestions_.find(id);
                found != self->pendingQuestions_.end()) {
                self->pendingQuestions_.erase(found);
            }
            if (runsNow) {
                self->fire(id);
                if (!self->isCurrent(id, asked)) {
                    return;
                }
            }
            self->scheduleNext(id, trigger);
        });
    if (*shown) {
        openAlerts_.emplace(id, **shown);
    }
}

void DateScheduler::timerFired(EntityID id, const DateTrigger& trigger) {
    occurrences_.erase(id);
    const Ticket fired = ticket(id);
    fire(id);
    // The handler may have stopped the scheduler or replanned the launcher.
    if (!isCurrent(id, fired)) {
        return;
    }
    switch (DateTriggerCalendar::repeatMode(trigger)) {
        case DateRepeatMode::none:
            scheduleNext(id, trigger);
            return;
        case DateRepeatMode::count:
            scheduleRepetition(id, trigger, loop_.clock().now(), 1,
                               DateTriggerCalendar::repeatCount(trigger),
                               DateTriggerCalendar::repeatInterval(trigger));
            return;
        case DateRepeatMode::continuous: {
            // The calendar never gives less than its minimum interval, so the repeating timer
            // always pauses between firings.
            const Duration interval = waitOf(DateTriggerCalendar::repeatInterval(trigger));
            keepTimer(id, loop_.scheduleRepeating(
                              interval, [weak = weak_from_this(), id, ticket = ticket(id)] {
                                  auto self = weak.lock();
                                  if (self && self->isCurrent(id, ticket)) {
                                      self->fire(id);
                                  }
                              }));
            return;
        }
    }
}

void DateScheduler::scheduleRepetition(EntityID id, const DateTrigger& trigger,
                                       MonotonicTime firstFiring, int64_t index, int64_t total,
                                       double interval) {
    // Each repetition is timed from the first firing, so that lateness of one does not push the
    // others back; only the next one is queued at any time, however large the count.
    const Duration offset = waitOf(static_cast<double>(index) * interval);
    const Duration wait = std::max(Duration::zero(), firstFiring + offset - loop_.clock().now());
    keepTimer(id, loop_.asyncAfter(wait, [weak = weak_from_this(), id, trigger, firstFiring, index,
                                          total, interval, ticket = ticket(id)] {
        auto self = weak.lock();
        if (!self || !self->isCurrent(id, ticket)) {
            return;
        }
        if (index >= total) {
            self->scheduleNext(id, trigger);
            return;
        }
        self->fire(id);
        if (self->isCurrent(id, ticket)) {
            self->scheduleRepetition(id, trigger, firstFiring, index + 1, total, interval);
        }
    }));
}

void DateScheduler::fire(EntityID id) {
    if (!handler_) {
        return;
    }
    if (loop_.isCurrent()) {
        handler_(id);
        return;
    }
    loop_.post([weak = weak_from_this(), id] {
        auto self = weak.lock();
        if (self && self->handler_) {
            self->handler_(id);
        }
    });
}

void DateScheduler::keepTimer(EntityID id, TimerHandle timer) {
    occurrences_.erase(id);
    auto [entry, inserted] = timers_.try_emplace(id, timer);
    if (!inserted) {
        entry->second.cancel();
        entry->second = std::move(timer);
    }
}

void DateScheduler::dropTimer(EntityID id) {
    if (const auto found = timers_.find(id); found != timers_.end()) {
        found->second.cancel();
        timers_.erase(found);
    }
    occurrences_.erase(id);
}

void DateScheduler::renewPlan(EntityID id) {
    dropTimer(id);
    launcherEpochs_[id] = nextEpoch_++;
}

void DateScheduler::cancel(EntityID id) {
    renewPlan(id);
    pendingQuestions_.erase(id);
    dismissAlerts(id);
}

void DateScheduler::dismissAlerts(EntityID id) {
    const auto [first, last] = openAlerts_.equal_range(id);
    std::vector<uint64_t> alerts;
    for (auto entry = first; entry != last; ++entry) {
        alerts.push_back(entry->second);
    }
    openAlerts_.erase(first, last);
    for (const uint64_t alert : alerts) {
        alertPresenter_->dismiss(alert);
    }
}

void DateScheduler::forgetAlert(EntityID id, uint64_t alert) {
    const auto [first, last] = openAlerts_.equal_range(id);
    for (auto entry = first; entry != last; ++entry) {
        if (entry->second == alert) {
            openAlerts_.erase(entry);
            return;
        }
    }
}

}  // namespace orvex
