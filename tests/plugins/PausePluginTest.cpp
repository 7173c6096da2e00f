/*
 * Starts pauses on a manual clock and checks when, and how often, they complete. The callback
 * appends to a list, so a pause that completed twice would show up as a second entry. Time moves
 * only when a test advances the driver, which lets a wait of a minute be checked at once.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "base/LoopDriver.h"
#include "plugins/actions/PausePlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;

class PausePluginTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    PausePlugin plugin;
    std::vector<PluginResult> results;

    // Results are not cleared here, so a test that starts more than one pause has to clear them
    // itself.
    void start(const Parameters& params) {
        plugin.start(params, ActionContext{.loop = &loop, .stop = stop},
                     [this](PluginResult result) { results.push_back(std::move(result)); });
    }
};

TEST_F(PausePluginTest, ResolvedActionTypeReadsTheStoredKind) {
    struct Case {
        Parameters params;
        int64_t expected;
    };
    // A whole number counts even when stored as a double, so 9.0 gives 9. A fraction, a string, a
    // null or a missing entry falls back to 0.
    const Case cases[] = {
        {{}, 0},
        {{{"actionType", 3}}, 3},
        {{{"actionType", 9.0}}, 9},
        {{{"actionType", "9"}}, 0},
        {{{"actionType", 2.5}}, 0},
        {{{"actionType", AnyCodable()}}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PausePlugin::resolvedActionType(c.params), c.expected);
    }
}

TEST_F(PausePluginTest, FixedDelayCompletesOnTheLoopsClockAfterItsSeconds) {
    start({{"seconds", 1.5}});
    // 1499 ms is one short of the 1.5 seconds, so the next single millisecond must complete the
    // pause.
    driver.advance(std::chrono::milliseconds(1499));
    EXPECT_TRUE(results.empty());
    driver.advance(std::chrono::milliseconds(1));
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    driver.advance(std::chrono::seconds(5));
    EXPECT_EQ(results.size(), 1u);
}

TEST_F(PausePluginTest, PausesWithNothingToWaitForCompleteWhileTheyStart) {
    const std::pair<Parameters, PluginResult> cases[] = {
        {{{"seconds", 0}}, PluginResult::done()},
        {{}, PluginResult::done()},
        {{{"seconds", -1}},
         PluginResult::failure("The pause needs a duration of zero seconds or more")},
        {{{"actionType", 9}}, PluginResult::failure("This kind of pause is not supported: 9")},
    };
    for (const auto& [params, expected] : cases) {
        results.clear();
        start(params);
        // The loop has not been turned since start(), so the result must have come from within
        // that call.
        EXPECT_THAT(results, ElementsAre(expected));
    }
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(PausePluginTest, AStopEndsTheWaitAtOnce) {
    start({{"seconds", 60}});
    driver.advance(std::chrono::seconds(1));
    stop->requestStop();
    // Requesting the stop doesn't call back directly; the pause ends once the loop runs, without
    // moving the clock.
    EXPECT_TRUE(results.empty());
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_EQ(loop.activeTimerCount(), 0u);
    // This passes the moment the original minute would have ended and shows that the cancelled
    // wait doesn't complete a second time.
    driver.advance(std::chrono::seconds(60));
    EXPECT_EQ(results.size(), 1u);

    // A pause that starts when its run was already told to stop does not wait at all.
    results.clear();
    start({{"seconds", 60}});
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
}

}  // namespace
}  // namespace orvex
