/*
 * Drives a DateScheduler through simulated time and checks when launchers fire, what is planned
 * next and what becomes of missed occurrences. The scheduler reads wall time through
 * SleepingClock, while LoopDriver moves the ManualClock beneath it and runs due timers, so hours
 * pass without waiting. Firings reach the fixture's handler, which records them with their UTC
 * time; overdue questions go to the fake desktop's alerts. Timers follow monotonic time, so a test
 * that sets the wall clock calls replan to make the scheduler take notice. Table tests that reuse
 * one fixture call restart for each row.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "base/DateFormats.h"
#include "base/LoopDriver.h"
#include "platform/AlertPresenter.h"
#include "platform/Platform.h"
#include "platform/fake/FakeDesktop.h"
#include "triggers/DateScheduler.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using namespace std::chrono_literals;

WallTime at(std::string_view iso) {
    const auto time = parseISO8601(iso);
    // An expectation, because a fatal assertion cannot be used in a function that returns a value.
    // A malformed literal fails the test and carries on with a default WallTime.
    EXPECT_TRUE(time) << iso;
    return time.value_or(WallTime{});
}

// The machine's clocks, able to sleep right after the next reading of the wall time: the wall
// time jumps ahead while the monotonic time that timers use stands still, as during a system
// sleep. A scheduler that has just computed a moment then finds it already past.
class SleepingClock final : public Clock {
  public:
    explicit SleepingClock(ManualClock& clock) : clock_(clock) {}

    MonotonicTime now() const override { return clock_.now(); }
    WallTime wallNow() const override {
        // The reading is taken before the jump, so this caller gets the old time and only later
        // calls see the new one. At 08:00 with a sleep of 2h, this call returns 08:00 and the next
        // one 10:00.
        const WallTime wall = clock_.wallNow();
        if (sleep_) {
            clock_.setWallTime(wall + *sleep_);
            // One jump per request; otherwise each reading would push the clock on again.
            sleep_.reset();
        }
        return wall;
    }
    bool isReal() const override { return false; }

    void sleepAfterNextWallReading(Duration duration) { sleep_ = duration; }

  private:
    ManualClock& clock_;
    // Mutable because wallNow is const and still has to use up the request.
    mutable std::optional<Duration> sleep_;
};

Launcher dateLauncher(EntityID id, DateTrigger trigger) {
    return Launcher{id, "Launcher " + std::to_string(id), std::move(trigger), ""};
}

// Kind and overdue policy keep their defaults; onDays and repeating build on this and override
// what they need.
DateTrigger daily(std::string time) {
    DateTrigger trigger;
    trigger.time = std::move(time);
    return trigger;
}

DateTrigger onDays(DateTriggerKind kind, std::string time, std::vector<int64_t> days) {
    DateTrigger trigger = daily(std::move(time));
    trigger.kind = kind;
    trigger.days = std::move(days);
    return trigger;
}

// A missing count or interval is passed on as missing, which leaves the default to the scheduler.
// The interval is text in seconds: "60" is a minute.
DateTrigger repeating(DateRepeatMode mode, std::optional<int64_t> count,
                      std::optional<std::string> interval) {
    DateTrigger trigger = daily("9:00");
    trigger.repeatMode = mode;
    trigger.repeatCount = count;
    trigger.repeatInterval = std::move(interval);
    return trigger;
}

// 2026-04-10, a Friday, at 08:00 in Berlin.
constexpr std::string_view kFridayMorning = "2026-04-10T08:00:00+02:00";

class DateSchedulerTest : public ::testing::Test {
  protected:
    // Members are initialised from top to bottom and depend on those above: the loop on its clock,
    // the platform on the loop, the scheduler on the platform's alert presenter. desktop has to
    // stand before platform, because makeFakePlatform fills it in while platform is being
    // initialised.
    ManualClock manualClock{at(kFridayMorning)};
    SleepingClock clock{manualClock};
    RunLoop loop{clock};
    LoopDriver driver{loop, manualClock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);
    std::shared_ptr<DateScheduler> scheduler = makeScheduler("Europe/Berlin");
    // Each firing as the launcher's identifier and the wall time it happened at, in UTC.
    std::vector<std::pair<EntityID, std::string>> fired;

    std::shared_ptr<DateScheduler> makeScheduler(const std::string& zone) {
        return DateScheduler::create(loop, platform.alertPresenter, {"en_US", zone});
    }
    DateScheduler::Handler recorder() {
        // The wall time is read inside the handler, so a record shows when the launcher ran and
        // not when it was due: a missed 09:00 run at 10:00 is recorded as 08:00Z.
        return [this](EntityID id) { fired.emplace_back(id, formatISO8601(clock.wallNow())); };
    }
    void start(std::vector<Launcher> launchers) { scheduler->start(launchers, recorder()); }
    // The wall times of every firing so far.
    std::vector<std::string> firingTimes() const {
        std::vector<std::string> times;
        for (const auto& [id, time] : fired) {
            times.push_back(time);
        }
        return times;
    }
    void advance(Duration by) { driver.advance(by); }
    // A fresh scheduler, no firings, and the clock back at the start: for each row of a table.
    void restart(std::string_view start = kFridayMorning,
                 const std::string& zone = "Europe/Berlin") {
        // Only wall time goes back; monotonic time runs on from the row before. Replacing the
        // scheduler ends the old one's plans, so the caller has to start its launchers again. The
        // desktop's journal is kept, and tests that count its entries clear it themselves.
        fired.clear();
        manualClock.setWallTime(at(start));
        scheduler = makeScheduler(zone);
    }
};

TEST_F(DateSchedulerTest, DailyFiresAtItsTimeAndPlansTheNextDay) {
    start({dateLauncher(1, daily("9:00"))});
    EXPECT_TRUE(scheduler->isPlanned(1));

    advance(1h - 1s);
    EXPECT_THAT(fired, IsEmpty());
    // Nine o'clock in Berlin is 07:00 UTC in April. This step ends exactly on the second 09:00, so
    // a timer due at the very end of an advance has to run too.
    advance(1s + 24h);
    EXPECT_THAT(fired, ElementsAre(std::pair<EntityID, std::string>{1, "2026-04-10T07:00:00Z"},
                                   std::pair<EntityID, std::string>{1, "2026-04-11T07:00:00Z"}));
    EXPECT_THAT(scheduler->plannedLaunchers(), ElementsAre(1u));
}

TEST_F(DateSchedulerTest, StartPlansOnlyDateLaunchersThatCanFire) {
    DataStore store;
    // Launcher 2 has no date trigger, 3 has a time without minutes, and 4 and 5 name no days, so
    // none of them has a next occurrence. Launcher 6 comes last to show that the ones before it do
    // not end the planning.
    store.launchers = {
        dateLauncher(1, daily("10:00")),
        Launcher{2, "Hotkey", HotkeyTrigger{}, ""},
        dateLauncher(3, daily("9")),
        dateLauncher(4, onDays(DateTriggerKind::weekly, "9:00", {})),
        dateLauncher(5, onDays(DateTriggerKind::monthly, "9:00", {})),
        dateLauncher(6, daily("9:00")),
    };
    scheduler->start(store, recorder());

    // Planned launchers are listed by identifier, while the firings below come in order of time: 6
    // at nine, then 1 at ten.
    EXPECT_THAT(scheduler->plannedLaunchers(), ElementsAre(1u, 6u));
    advance(3h);
    EXPECT_THAT(fired, ElementsAre(std::pair<EntityID, std::string>{6, "2026-04-10T07:00:00Z"},
                                   std::pair<EntityID, std::string>{1, "2026-04-10T08:00:00Z"}));
}

// Each row starts on a date and follows the launcher through its next firings.
struct FiringsCase {
    std::string name;
    std::string zone;
    std::string start;
    DateTrigger trigger;
    std::vector<std::string> firings;  // UTC
};

TEST_F(DateSchedulerTest, FiringsAcrossMonthEndsAndDaylightSavingChanges) {
    // A day the month lacks runs over: 31 April becomes 1 May, and 29 February 2027 becomes 1
    // March. The month it runs into still gets its own day, here 31 May and 29 March. Expected
    // times are in UTC and so show the offset change: 09:00 in Berlin is 08:00Z in winter and
    // 07:00Z in summer. Weekdays count from Sunday as 1, so {2, 6} is Monday and Friday.
    const std::vector<FiringsCase> cases{
        {"the 31st carried into the month after a 30-day month",
         "Europe/Berlin",
         "2026-04-10T08:00:00+02:00",
         onDays(DateTriggerKind::monthly, "9:00", {31}),
         {"2026-05-01T07:00:00Z", "2026-05-31T07:00:00Z", "2026-07-01T07:00:00Z"}},
        {"the 29th of February in a common year, then March",
         "Europe/Berlin",
         "2027-01-30T08:00:00+01:00",
         onDays(DateTriggerKind::monthly, "9:00", {29}),
         {"2027-03-01T08:00:00Z", "2027-03-29T07:00:00Z"}},
        {"the 29th of February in a leap year",
         "Europe/Berlin",
         "2028-01-30T08:00:00+01:00",
         onDays(DateTriggerKind::monthly, "9:00", {29}),
         {"2028-02-29T08:00:00Z", "2028-03-29T07:00:00Z"}},
        {"02:30 on the spring-forward day fires at 03:30, then 02:30 again",
         "Europe/Berlin",
         "2026-03-28T12:00:00+01:00",
         daily("2:30"),
         {"2026-03-29T01:30:00Z", "2026-03-30T00:30:00Z"}},
        {"02:30 on the fall-back day fires once, at the first 02:30",
         "Europe/Berlin",
         "2026-10-24T12:00:00+02:00",
         daily("2:30"),
         {"2026-10-25T00:30:00Z", "2026-10-26T01:30:00Z"}},
        {"New York springs forward on its own date",
         "America/New_York",
         "2026-03-07T12:00:00-05:00",
         daily("2:30"),
         {"2026-03-08T07:30:00Z", "2026-03-09T06:30:00Z", "2026-03-10T06:30:00Z"}},
        {"weekly on Monday and Friday",
         "Europe/Berlin",
         "2026-04-10T08:00:00+02:00",
         onDays(DateTriggerKind::weekly, "10:00", {2, 6}),
         {"2026-04-10T08:00:00Z", "2026-04-13T08:00:00Z", "2026-04-17T08:00:00Z"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        restart(test.start, test.zone);
        start({dateLauncher(1, test.trigger)});
        for (size_t index = 0; index < test.firings.size(); ++index) {
            // One timer per firing: an extra wake-up in between would use up a step and leave a
            // firing missing at the end.
            ASSERT_TRUE(driver.advanceToNextTimer());
        }
        EXPECT_EQ(firingTimes(), test.firings);
    }
}

struct OverdueCase {
    std::string name;
    DateOverduePolicy policy;
    std::optional<size_t> answer;  // the button the user presses, for `ask`
    bool firesNow;
};

TEST_F(DateSchedulerTest, OverdueOccurrenceFollowsItsPolicy) {
    const std::vector<OverdueCase> cases{
        {"skip", DateOverduePolicy::skip, std::nullopt, false},
        {"run now", DateOverduePolicy::runNow, std::nullopt, true},
        {"an unknown policy runs now", static_cast<DateOverduePolicy>(5), std::nullopt, true},
        {"ask, answered Run Now", DateOverduePolicy::ask, 0, true},
        {"ask, answered Skip", DateOverduePolicy::ask, 1, false},
    };
    const AlertRequest question{"Run overdue scheduled shortcut?",
                                "A scheduled trigger was missed while Orvex Pro was not running.",
                                {"Run Now", "Skip"}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        restart();
        desktop->journal().clear();
        if (test.answer) {
            // Queued before the start, so the answer is ready when the question comes up.
            desktop->queueAlertAnswers({*test.answer});
        }
        DateTrigger trigger = daily("9:00");
        trigger.overduePolicy = test.policy;
        // 09:00 is computed at 08:00, and the machine wakes at 10:00 before the timer is set.
        clock.sleepAfterNextWallReading(2h);
        start({dateLauncher(1, trigger)});
        driver.runUntilIdle();

        const auto answered = desktop->journal().of<fake::journal::AlertAnswered>();
        if (test.policy == DateOverduePolicy::ask) {
            ASSERT_EQ(answered.size(), 1u);
            EXPECT_EQ(answered[0].request, question);
        } else {
            EXPECT_THAT(answered, IsEmpty());
        }
        // An overdue run happens on waking, at 10:00 in Berlin or 08:00Z, not at the missed 09:00.
        EXPECT_EQ(firingTimes(), test.firesNow ? std::vector<std::string>{"2026-04-10T08:00:00Z"}
                                               : std::vector<std::string>{});
        // Either way the next day is planned.
        EXPECT_TRUE(scheduler->isPlanned(1));
        // Forgetting today's run lets the same check serve each policy: just the next day's firing
        // may follow.
        fired.clear();
        driver.advanceToNextTimer();
        EXPECT_THAT(firingTimes(), ElementsAre("2026-04-11T07:00:00Z"));
    }
}

TEST_F(DateSchedulerTest, OverdueQuestionWaitsForTheUserAndClosingItSkips) {
    DateTrigger trigger = daily("9:00");
    trigger.overduePolicy = DateOverduePolicy::ask;
    // The jump is used up while launcher 1 is being planned, which makes its 09:00 overdue.
    // Launcher 2's 11:00 is still ahead at the new time of 10:00.
    clock.sleepAfterNextWallReading(2h);
    start({dateLauncher(1, trigger), dateLauncher(2, daily("11:00"))});
    driver.runUntilIdle();

    // The other launcher is planned while the question is up; this one waits for the answer.
    ASSERT_EQ(desktop->pendingAlerts().size(), 1u);
    EXPECT_TRUE(scheduler->isAwaitingAnswer(1));
    EXPECT_THAT(scheduler->plannedLaunchers(), ElementsAre(2u));

    // An answer without a button means that the alert was closed. It counts as Skip: nothing
    // fires, but the next day has to be planned, or the launcher would stay idle from then on.
    ASSERT_TRUE(desktop->answerAlert(std::nullopt));
    driver.runUntilIdle();
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_FALSE(scheduler->isAwaitingAnswer(1));
    EXPECT_THAT(scheduler->plannedLaunchers(), ElementsAre(1u, 2u));
}

TEST_F(DateSchedulerTest, AnAnswerAfterStopAllNeitherFiresNorPlans) {
    DateTrigger trigger = daily("9:00");
    trigger.overduePolicy = DateOverduePolicy::ask;
    clock.sleepAfterNextWallReading(2h);
    start({dateLauncher(1, trigger)});
    driver.runUntilIdle();
    ASSERT_TRUE(scheduler->isAwaitingAnswer(1));

    scheduler->stopAll();
    EXPECT_FALSE(desktop->answerAlert(0)) << "the question was taken back";
    driver.runUntilIdle();
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_THAT(scheduler->plannedLaunchers(), IsEmpty());
    // Also catches a timer that plannedLaunchers does not list but that would still wake the loop.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

// The machine sleeps from 08:00 (Berlin) for a while: the wall clock moves on, the timers'
// elapsed time does not. After replan() the launcher fires at 09:00 on the wall clock, and an
// occurrence slept through goes through its policy, once, however many were missed.
TEST_F(DateSchedulerTest, ReplanAfterASleepFollowsTheWallClock) {
    struct Case {
        std::string name;
        Duration sleep;
        DateOverduePolicy policy;
        std::optional<size_t> answer;
        std::vector<std::string> firings;  // within a day after waking
    };
    // After 72h the machine wakes on 13 April at 08:00: one overdue run at 06:00Z stands for the
    // missed 10th, 11th and 12th, and that day's own 09:00 follows at 07:00Z. Half a minute late
    // is not overdue, so even the skip policy lets the launcher run at 09:00:30.
    const std::vector<Case> cases{
        {"woken before nine", 30min, DateOverduePolicy::skip, {}, {"2026-04-10T07:00:00Z"}},
        {"slept through, skip", 2h, DateOverduePolicy::skip, {}, {"2026-04-11T07:00:00Z"}},
        {"slept through, run now",
         2h,
         DateOverduePolicy::runNow,
         {},
         {"2026-04-10T08:00:00Z", "2026-04-11T07:00:00Z"}},
        {"slept three days, run now once",
         72h,
         DateOverduePolicy::runNow,
         {},
         {"2026-04-13T06:00:00Z", "2026-04-13T07:00:00Z"}},
        {"slept through, asked, Run Now",
         2h,
         DateOverduePolicy::ask,
         0,
         {"2026-04-10T08:00:00Z", "2026-04-11T07:00:00Z"}},
        {"slept through, asked, Skip", 2h, DateOverduePolicy::ask, 1, {"2026-04-11T07:00:00Z"}},
        {"woken half a minute late is on time",
         1h + 30s,
         DateOverduePolicy::skip,
         {},
         {"2026-04-10T07:00:30Z", "2026-04-11T07:00:00Z"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        restart();
        if (test.answer) {
            desktop->queueAlertAnswers({*test.answer});
        }
        DateTrigger trigger = daily("9:00");
        trigger.overduePolicy = test.policy;
        start({dateLauncher(1, trigger)});

        // Moves wall time only. The timer set at 08:00 is still an hour away in monotonic time,
        // and without replan the launcher would wait out that hour whatever the wall clock says.
        manualClock.setWallTime(manualClock.wallNow() + test.sleep);
        scheduler->replan();
        driver.runUntilIdle();
        advance(24h);
        EXPECT_EQ(firingTimes(), test.firings);
    }
}

TEST_F(DateSchedulerTest, ReplanFollowsAClockSetEitherWay) {
    start({dateLauncher(1, daily("9:00"))});
    // Set back a day: the launcher fires at the first 09:00 after the new time, not a day late.
    manualClock.setWallTime(at("2026-04-09T08:00:00+02:00"));
    // The plan for 09:00 on 10 April has to give way to 09:00 on 9 April, one hour ahead.
    scheduler->replan();
    advance(1h);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-09T07:00:00Z"));
    // Set forward by seconds across nine: the occurrence still fires.
    manualClock.setWallTime(at("2026-04-10T08:59:58+02:00"));
    // Plans nine o'clock two seconds ahead. The next jump passes it by three seconds, and the
    // second replan has to fire it rather than move on to the next day.
    scheduler->replan();
    manualClock.setWallTime(at("2026-04-10T09:00:03+02:00"));
    scheduler->replan();
    driver.runUntilIdle();
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-09T07:00:00Z", "2026-04-10T07:00:03Z"));
    // Firing three seconds late does not shift the rhythm: the next plan is for nine sharp.
    EXPECT_EQ(scheduler->plannedOccurrence(1), at("2026-04-11T09:00:00+02:00"));
}

TEST_F(DateSchedulerTest, ReplanLeavesRepetitionsAndOpenQuestionsAlone) {
    DateTrigger asked = daily("9:00");
    asked.overduePolicy = DateOverduePolicy::ask;
    clock.sleepAfterNextWallReading(2h);
    start({dateLauncher(1, asked)});
    // A second start adds launcher 2 and leaves launcher 1's open question in place.
    start({dateLauncher(2, repeating(DateRepeatMode::count, 5, "60"))});
    driver.runUntilIdle();
    ASSERT_TRUE(scheduler->isAwaitingAnswer(1));
    // Launcher 2 is at 10:00 already (the clock slept): its 10:00 occurrence waits for tomorrow.
    manualClock.setWallTime(at("2026-04-10T08:59:00+02:00"));
    scheduler->replan();
    // With the wall clock at 08:59, launcher 2's nine o'clock is a minute ahead. It fires at 09:00
    // and 09:01, and the other three of its five firings follow by 09:04. A replan that touched
    // the repetitions would lose them.
    advance(2min);
    ASSERT_EQ(fired.size(), 2u) << "launcher 2 fired and is between its repetitions";
    scheduler->replan();
    advance(3min);
    EXPECT_EQ(fired.size(), 5u);
    EXPECT_EQ(desktop->pendingAlerts().size(), 1u);
    EXPECT_TRUE(scheduler->isAwaitingAnswer(1));
}

// An overdue question whose launcher is edited, deleted or stopped before the user answers is
// taken back, on screen or still waiting its turn; the launcher's new plan, if any, stands.
TEST_F(DateSchedulerTest, AnOpenQuestionIsWithdrawnWhenItsPlanEnds) {
    struct Case {
        std::string name;
        std::function<void(DateScheduler&)> meanwhile;
        size_t stillAsked;        // questions left on screen or waiting
        size_t closedUnanswered;  // questions closed on screen without a button
        std::vector<std::string> firings;
    };
    // Edited launchers drop their question and fire once each at 11:00, which is 09:00Z. Deleting
    // launcher 2 takes back a question that was not yet shown, so no closing is recorded and
    // launcher 1's question stays.
    const std::vector<Case> cases{
        {"both edited",
         [](DateScheduler& scheduler) {
             scheduler.reschedule(dateLauncher(1, daily("11:00")));
             scheduler.reschedule(dateLauncher(2, daily("11:00")));
         },
         0,
         2,
         {"2026-04-10T09:00:00Z", "2026-04-10T09:00:00Z"}},
        {"the waiting one deleted",
         [](DateScheduler& scheduler) { scheduler.unschedule(2); },
         1,
         0,
         {}},
        {"stopped", [](DateScheduler& scheduler) { scheduler.stopAll(); }, 0, 2, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        restart();
        // Cleared after restart, so that a closing recorded while the old scheduler goes is not
        // counted for this row.
        desktop->journal().clear();
        DateTrigger trigger = daily("9:00");
        trigger.overduePolicy = DateOverduePolicy::ask;
        start({dateLauncher(1, trigger), dateLauncher(2, trigger)});
        manualClock.setWallTime(manualClock.wallNow() + 2h);
        scheduler->replan();
        driver.runUntilIdle();
        // Counts the question on screen and the one behind it. Exactly two also requires that the
        // question left open by the row before went away with its scheduler.
        ASSERT_EQ(desktop->pendingAlerts().size(), 2u);

        test.meanwhile(*scheduler);
        driver.runUntilIdle();
        EXPECT_EQ(desktop->pendingAlerts().size(), test.stillAsked);
        const auto answered = desktop->journal().of<fake::journal::AlertAnswered>();
        EXPECT_EQ(answered.size(), test.closedUnanswered);
        for (const auto& closed : answered) {
            EXPECT_EQ(closed.response.buttonIndex, std::nullopt);
        }
        advance(2h);
        EXPECT_EQ(firingTimes(), test.firings);
    }
}

// A presenter that cannot take an alert back: each answer is given by the test.
class KeptAlerts final : public AlertPresenter {
  public:
    void present(const AlertRequest&,
                 std::function<void(const AlertResponse&)> onAnswered) override {
        // Keeps the callback without calling it, so the test decides when and in which order the
        // user answers.
        waiting.push_back(std::move(onAnswered));
    }
    std::vector<std::function<void(const AlertResponse&)>> waiting;
};

// Where the question stays up, a late answer acts on the current plan: Run Now still runs the
// edited launcher once, and its new plan stands; for a deleted launcher it does nothing.
TEST_F(DateSchedulerTest, ALateAnswerActsOnTheCurrentPlan) {
    auto alerts = std::make_shared<KeptAlerts>();
    scheduler = DateScheduler::create(loop, alerts, {"en_US", "Europe/Berlin"});
    DateTrigger trigger = daily("9:00");
    trigger.overduePolicy = DateOverduePolicy::ask;
    start({dateLauncher(1, trigger), dateLauncher(2, trigger)});
    manualClock.setWallTime(manualClock.wallNow() + 2h);
    scheduler->replan();
    ASSERT_EQ(alerts->waiting.size(), 2u);

    scheduler->reschedule(dateLauncher(1, daily("11:00")));
    scheduler->unschedule(2);
    // Button 0 is Run Now. Launcher 1 runs at once, at 10:00 or 08:00Z, without the loop turning,
    // and its 11:00 plan is untouched. Launcher 2 is gone by now, so the same answer must find
    // nothing to run.
    alerts->waiting[0](AlertResponse{0});
    alerts->waiting[1](AlertResponse{0});
    EXPECT_THAT(fired, ElementsAre(std::pair<EntityID, std::string>{1, "2026-04-10T08:00:00Z"}));
    EXPECT_THAT(scheduler->plannedLaunchers(), ElementsAre(1u));
    advance(1h);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-10T08:00:00Z", "2026-04-10T09:00:00Z"));
}

TEST_F(DateSchedulerTest, CountRepeatsAnOccurrenceThenPlansTheNextOne) {
    start({dateLauncher(1, repeating(DateRepeatMode::count, 3, "10"))});

    advance(1h + 20s);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-10T07:00:00Z", "2026-04-10T07:00:10Z",
                                           "2026-04-10T07:00:20Z"));
    // The next occurrence is planned 30 seconds after the first firing.
    EXPECT_EQ(loop.nextDeadline(), manualClock.now() + 10s);
    advance(10s);
    // It is now 09:00:30, and the next occurrence is tomorrow's 09:00: it follows the calendar,
    // not the last repetition.
    EXPECT_EQ(loop.nextDeadline(), manualClock.now() + 24h - 30s);

    // Ends at 09:00:30 the next day, after that day's three firings: 3 + 3 = 6.
    advance(24h);
    EXPECT_EQ(firingTimes().size(), 6u);
    EXPECT_EQ(firingTimes()[3], "2026-04-11T07:00:00Z");
}

TEST_F(DateSchedulerTest, CountWithoutIntervalRepeatsEveryMinute) {
    start({dateLauncher(1, repeating(DateRepeatMode::count, 2, std::nullopt))});
    // Leaves room for more repetitions, so it is the count of 2 that ends them at 09:01.
    advance(1h + 5min);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-10T07:00:00Z", "2026-04-10T07:01:00Z"));
}

TEST_F(DateSchedulerTest, ContinuousRepeatsUntilStopped) {
    start({dateLauncher(1, repeating(DateRepeatMode::continuous, std::nullopt, std::nullopt))});
    advance(1h + 3min);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-10T07:00:00Z", "2026-04-10T07:01:00Z",
                                           "2026-04-10T07:02:00Z", "2026-04-10T07:03:00Z"));

    scheduler->stopAll();
    // Continuous repetition has no end of its own, so stopAll has to cancel the timer already
    // waiting for 09:04.
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    advance(48h);
    EXPECT_EQ(fired.size(), 4u);
}

TEST_F(DateSchedulerTest, ContinuousWithoutAPositiveIntervalWaitsAMinute) {
    start({dateLauncher(1, repeating(DateRepeatMode::continuous, std::nullopt, "0"))});
    advance(1h + 1min);
    EXPECT_THAT(firingTimes(), ElementsAre("2026-04-10T07:00:00Z", "2026-04-10T07:01:00Z"));
}

// Counted and continuous repetitions follow one rule: at least a second apart, and a minute
// apart for a value at or below zero, as for a missing one.
TEST_F(DateSchedulerTest, RepetitionIntervalsHaveOneFloorForBothModes) {
    struct Case {
        DateRepeatMode mode;
        std::string interval;
        Duration after;  // time let pass after the first firing
        size_t firings;
    };
    // The first firing, at zero seconds, counts too. With the floor of one second, 10s give 1 + 10
    // = 11 firings; an interval of 2.5 gives 0, 2.5, 5, 7.5 and 10, five in all. The 59s and 60s
    // rows lie on either side of the one-minute default.
    const std::vector<Case> cases{
        {DateRepeatMode::continuous, "0.001", 10s, 11}, {DateRepeatMode::count, "0.001", 10s, 11},
        {DateRepeatMode::continuous, "0", 59s, 1},      {DateRepeatMode::count, "0", 60s, 2},
        {DateRepeatMode::continuous, "-3", 60s, 2},     {DateRepeatMode::count, "-3", 59s, 1},
        {DateRepeatMode::count, "2.5", 10s, 5},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.interval +
                     (test.mode == DateRepeatMode::count ? " count" : " continuous"));
        restart();
        // A count of 100 is far above the 11 firings expected at most, so the interval alone
        // limits each row.
        start({dateLauncher(1, repeating(test.mode, 100, test.interval))});
        advance(1h + test.after);
        EXPECT_EQ(fired.size(), test.firings);
    }
}

TEST_F(DateSchedulerTest, StopAllCancelsWaitingAndRepeatingLaunchers) {
    start({dateLauncher(1, daily("9:00")),
           dateLauncher(2, repeating(DateRepeatMode::count, 5, "60"))});
    advance(1h + 1min);
    // One firing of launcher 1 and two of launcher 2, at 09:00 and 09:01.
    ASSERT_EQ(fired.size(), 3u) << "launcher 2 is between its repetitions";

    scheduler->stopAll();
    EXPECT_THAT(scheduler->plannedLaunchers(), IsEmpty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    advance(72h);
    EXPECT_EQ(fired.size(), 3u);
}

TEST_F(DateSchedulerTest, StopAllFromTheHandlerEndsThePlan) {
    scheduler->start(std::vector<Launcher>{dateLauncher(1, daily("9:00"))}, [this](EntityID id) {
        fired.emplace_back(id, formatISO8601(clock.wallNow()));
        // This runs in the middle of a firing, so once the handler returns the scheduler has to
        // notice that the plan is gone. Planning the next day regardless would give more firings
        // within the 72 hours.
        scheduler->stopAll();
    });
    advance(72h);
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(DateSchedulerTest, RescheduleReplacesThePlanOfOneLauncher) {
    start({dateLauncher(1, daily("9:00")), dateLauncher(2, daily("9:30"))});
    // No handler is passed here: the changed plan reports to the one given to start.
    scheduler->reschedule(dateLauncher(1, daily("10:00")));
    // Two and not three: the timer for launcher 1's old time has to be cancelled, not left beside
    // the new one.
    EXPECT_EQ(loop.activeTimerCount(), 2u);

    advance(2h);
    EXPECT_THAT(fired, ElementsAre(std::pair<EntityID, std::string>{2, "2026-04-10T07:30:00Z"},
                                   std::pair<EntityID, std::string>{1, "2026-04-10T08:00:00Z"}));

    // A launcher that is no longer a date launcher, or can no longer fire, is simply dropped.
    scheduler->reschedule(Launcher{1, "Now a hotkey", HotkeyTrigger{}, ""});
    scheduler->reschedule(dateLauncher(2, daily("never")));
    EXPECT_THAT(scheduler->plannedLaunchers(), IsEmpty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(DateSchedulerTest, RescheduleDuringRepetitionsDropsTheRest) {
    start({dateLauncher(1, repeating(DateRepeatMode::count, 5, "60"))});
    advance(1h + 1min);
    ASSERT_EQ(fired.size(), 2u);

    scheduler->reschedule(dateLauncher(1, daily("9:00")));
    advance(10min);
    EXPECT_EQ(fired.size(), 2u);
    // The new plan was made at 09:01, after today's nine o'clock, so it is for tomorrow. Ten
    // minutes later it is 09:11, and 24h - 11min remain.
    EXPECT_EQ(loop.nextDeadline(), manualClock.now() + 24h - 11min);
}

TEST_F(DateSchedulerTest, ARepeatedStartKeepsOneTimerPerLauncher) {
    start({dateLauncher(1, daily("9:00"))});
    // Starting the same launcher again replaces its plan; a second timer would fire it twice at
    // nine.
    start({dateLauncher(1, daily("9:00"))});
    EXPECT_EQ(loop.activeTimerCount(), 1u);
    advance(1h);
    EXPECT_EQ(fired.size(), 1u);
}

TEST_F(DateSchedulerTest, NothingFiresOnceTheSchedulerIsGone) {
    start({dateLauncher(1, repeating(DateRepeatMode::continuous, std::nullopt, "5"))});
    // Drops the fixture's reference while a timer is pending. The loop lives on, so a timer it
    // still holds may neither call the handler nor keep the repetitions going.
    scheduler.reset();
    advance(2h);
    EXPECT_THAT(fired, IsEmpty());
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(DateSchedulerTest, WithoutAHandlerFiringIsANoOp) {
    // A null handler is accepted. If the firing ended there, the launcher would drop out after its
    // first day.
    scheduler->start(std::vector<Launcher>{dateLauncher(1, daily("9:00"))}, nullptr);
    advance(1h);
    EXPECT_TRUE(scheduler->isPlanned(1)) << "the next day is planned all the same";
}

}  // namespace
}  // namespace orvex
