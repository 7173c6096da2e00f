#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "base/Clock.h"
#include "base/RunLoop.h"
#include "model/DataStore.h"
#include "model/DateTrigger.h"
#include "model/EntityID.h"
#include "model/Launcher.h"
#include "triggers/DateTriggerCalendar.h"

namespace orvex {

class AlertPresenter;

// Fires date launchers at wall-clock times: every day at a time of day, on chosen weekdays or on
// chosen days of the month, then plans the next occurrence, repeats the firing a set number of
// times, or keeps repeating it until stopped. Each launcher has at most one live timer at a time
// (the wait for its next occurrence, its next repetition or its endless repetition), and an
// occurrence found already due is fired, skipped or put to the user as the trigger says.
//
// Timers count elapsed time, which stops while the machine sleeps and ignores a clock that is
// set or a time zone that changes; replan() turns the waits back into wall-clock times after
// each of these, so that a 9:00 launcher fires at 9:00 on the clock the user sees.
//
// Lives on the main thread: create, call and destroy it there. Its timers run on the main loop's
// clock, and the handler is always called on the main loop. Create it through create(), since
// timers and alert answers hold it weakly.
class DateScheduler : public std::enable_shared_from_this<DateScheduler> {
  public:
    // Called with each launcher that fires; the engine passes its fireShortcutsForLauncher.
    using Handler = std::function<void(EntityID launcherID)>;

    // The question asked when an occurrence of an `ask` launcher is found already due.
    static constexpr std::string_view overdueAlertMessage = "Run overdue scheduled shortcut?";
    static constexpr std::string_view overdueAlertInformativeText =
        "A scheduled trigger was missed while Orvex Pro was not running.";
    static constexpr std::string_view runNowButton = "Run Now";
    static constexpr std::string_view skipButton = "Skip";

    // The wall time comes from the loop's clock; `alertPresenter` asks the user about overdue
    // occurrences (without one, an `ask` occurrence is skipped).
    static std::shared_ptr<DateScheduler> create(RunLoop& loop,
                                                 std::shared_ptr<AlertPresenter> alertPresenter,
                                                 CalendarSettings calendarSettings = {});
    ~DateScheduler();
    DateScheduler(const DateScheduler&) = delete;
    DateScheduler& operator=(const DateScheduler&) = delete;

    // Stores the handler, then plans every date launcher of the list in order; other launchers
    // are ignored. Launchers planned by an earlier start keep their plans unless planned again
    // here; the engine calls stopAll() before starting again.
    void start(const std::vector<Launcher>& launchers, Handler handler);
    // The same with the launchers of a document.
    void start(const DataStore& dataStore, Handler handler);
    // Drops whatever the launcher had planned (an overdue question about it included) and,
    // when it is a date launcher, plans its next occurrence. For the editor after a change of
    // the launcher.
    void reschedule(const Launcher& launcher);
    // Drops whatever the launcher had planned, for a launcher that was deleted or is no longer a
    // date launcher.
    void unschedule(EntityID launcherID);
    // Drops every plan: timers, repetitions and unanswered overdue questions, which the alert
    // presenter takes off the screen when it can. Called by engine stop and when the scheduler
    // is released.
    void stopAll();
    // Plans again, from the wall clock, every launcher that waits for an occurrence: for after
    // the machine woke, the clock was set or the time zone changed. An occurrence that is more
    // than `onTimeGrace` past goes through the overdue policy (once, however many were missed);
    // one that is due or just past fires as its timer would have (a clock corrected by a few
    // seconds across a launcher's time still fires it). Launchers between repetitions, and
    // those whose overdue question is unanswered, keep their plans.
    void replan();
    static constexpr Duration onTimeGrace = std::chrono::minutes(1);

    // The first moment after the present at which the trigger fires, on the user's calendar.
    std::optional<WallTime> nextFireDate(const DateTrigger& trigger) const;

    // True when the launcher waits on a timer of this scheduler.
    bool isPlanned(EntityID launcherID) const;
    // The occurrence the launcher waits for, while it waits for one (not between repetitions).
    std::optional<WallTime> plannedOccurrence(EntityID launcherID) const;
    // The launchers that wait on a timer, in identifier order.
    std::vector<EntityID> plannedLaunchers() const;
    // True while an overdue question about the launcher waits for the user's answer.
    bool isAwaitingAnswer(EntityID launcherID) const {
        return pendingQuestions_.contains(launcherID);
    }
    const Handler& handler() const { return handler_; }
    const DateTriggerCalendar& calendar() const { return calendar_; }

  private:
    // What a queued step of a launcher's plan (a timer, a repetition, an alert's answer) checks
    // before it acts: stopAll() and reschedule() move it on, so that a step queued before them
    // does nothing after them, even when they are called from inside the handler.
    struct Ticket {
        uint64_t stops = 0;
        uint64_t launcherEpoch = 0;
        bool operator==(const Ticket&) const = default;
    };

    DateScheduler(RunLoop& loop, std::shared_ptr<AlertPresenter> alertPresenter,
                  CalendarSettings calendarSettings);

    Ticket ticket(EntityID id) const;
    bool isCurrent(EntityID id, const Ticket& ticket) const { return this->ticket(id) == ticket; }

    // Plans the next occurrence: a timer when it lies ahead, the overdue policy when it is due
    // already, nothing when the trigger has no next date.
    void scheduleNext(EntityID id, const DateTrigger& trigger);
    // Starts over with the launcher's plan: later steps queued for it do nothing, its timer
    // stops. Unanswered questions stay counted.
    void renewPlan(EntityID id);
    void handleOverdue(EntityID id, const DateTrigger& trigger);
    void askAboutOverdue(EntityID id, const DateTrigger& trigger);
    void timerFired(EntityID id, const DateTrigger& trigger);
    // Repetition `index` of one occurrence of a `count` launcher whose first firing was at
    // `firstFiring`: it fires while index < total and plans the next occurrence at index total.
    void scheduleRepetition(EntityID id, const DateTrigger& trigger, MonotonicTime firstFiring,
                            int64_t index, int64_t total, double interval);
    void fire(EntityID id);
    // Makes `timer` the launcher's one live timer, cancelling the one it replaces.
    void keepTimer(EntityID id, TimerHandle timer);
    void dropTimer(EntityID id);
    // Drops the launcher's plan: its timer, its questions and every step still queued.
    void cancel(EntityID id);
    void dismissAlerts(EntityID id);
    void forgetAlert(EntityID id, uint64_t alert);

    RunLoop& loop_;
    std::shared_ptr<AlertPresenter> alertPresenter_;
    DateTriggerCalendar calendar_;
    Handler handler_;
    std::map<EntityID, TimerHandle> timers_;
    // The triggers of the date launchers this scheduler plans, and the occurrence each launcher
    // waiting on a one-shot timer waits for.
    std::map<EntityID, DateTrigger> triggers_;
    std::map<EntityID, WallTime> occurrences_;
    std::multiset<EntityID> pendingQuestions_;
    // The overdue questions on screen, by launcher: they are taken back when the plan they ask
    // about ends (an edit, a deletion, a stop), so that none is left to be answered in vain.
    std::multimap<EntityID, uint64_t> openAlerts_;
    uint64_t stops_ = 0;
    std::map<EntityID, uint64_t> launcherEpochs_;
    uint64_t nextEpoch_ = 1;
};

}  // namespace orvex
