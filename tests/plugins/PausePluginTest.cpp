#include <gtest/gtest.h>

#include <vector>

#include "plugins/PausePlugin.h"

namespace orvex {
namespace {

TEST(PausePluginTest, ResolvedActionTypeReadsTheStoredKind) {
    struct Case {
        Parameters params;
        int64_t expected;
    };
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

TEST(PausePluginTest, FixedDelaySleepsForItsSeconds) {
    std::vector<Duration> slept;
    PausePlugin plugin([&slept](Duration duration) { slept.push_back(duration); });
    EXPECT_EQ(plugin.execute({{"seconds", 1.5}}), PluginResult::done());
    EXPECT_EQ(plugin.execute({{"seconds", 0}}), PluginResult::done());
    EXPECT_EQ(slept, (std::vector<Duration>{durationFromSeconds(1.5)}));
    EXPECT_TRUE(plugin.execute({{"seconds", -1}}).is<PluginResult::Failure>());
    EXPECT_TRUE(plugin.execute({{"actionType", 9}}).is<PluginResult::Failure>());
}

}  // namespace
}  // namespace orvex
