#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/sway/SwaySequenceMode.h"

namespace orvex::sway {
namespace {

using ::testing::Contains;
using ::testing::Not;

size_t countStarting(const std::vector<std::string>& commands, const std::string& prefix) {
    return std::count_if(commands.begin(), commands.end(),
                         [&](const std::string& command) { return command.starts_with(prefix); });
}

TEST(SwaySequenceModeTest, TheModeIsBoundOnceEnteredWithEveryKeyAndLeftWithoutUnbinding) {
    const SwayKeymap keymap;
    SwaySequenceMode mode(keymap);
    const KeyStroke controlG{5 /* g */, KeyFlags::control};
    const KeyStroke controlH{4 /* h */, KeyFlags::control};

    const auto entered = mode.update({controlG});
    EXPECT_EQ(entered.back(), "mode \"orvex-sequence\"");
    // Every key breaks or continues the sequence, bare and with Shift; none is a release binding.
    EXPECT_THAT(entered, Contains("mode \"orvex-sequence\" bindsym --no-repeat x nop orvex-key "
                                  "tap 7 0"));
    EXPECT_THAT(entered, Contains("mode \"orvex-sequence\" bindsym --no-repeat Shift+x nop "
                                  "orvex-key tap 7 131072"));
    EXPECT_THAT(entered, Contains("mode \"orvex-sequence\" bindsym --no-repeat Ctrl+g nop "
                                  "orvex-key tap 5 262144"));
    EXPECT_THAT(entered, Not(Contains("mode \"orvex-sequence\" bindsym --no-repeat Shift_L nop "
                                      "orvex-key tap 56 0")));
    EXPECT_EQ(countStarting(entered, "mode \"orvex-sequence\" bindsym --release"), 0u);
    EXPECT_GT(countStarting(entered, "mode \"orvex-sequence\" bindsym"), 90u);

    // The next stroke changes only the continuations; sway stays in the mode.
    EXPECT_EQ(
        mode.update({controlH}),
        (std::vector<std::string>{
            "mode \"orvex-sequence\" unbindsym Ctrl+g",
            "mode \"orvex-sequence\" bindsym --no-repeat Ctrl+h nop orvex-key tap 4 262144"}));
    EXPECT_EQ(mode.update({}), std::vector<std::string>{"mode default"});
    EXPECT_TRUE(mode.update({}).empty());
    // The bindings stay for the next sequence, which only enters the mode again.
    EXPECT_EQ(mode.update({controlH}), std::vector<std::string>{"mode \"orvex-sequence\""});

    const auto cleared = mode.clear();
    EXPECT_EQ(cleared.front(), "mode default");
    EXPECT_EQ(countStarting(cleared, "mode \"orvex-sequence\" unbindsym"),
              countStarting(entered, "mode \"orvex-sequence\" bindsym"));
    // After a reload sway has none of it: everything is bound again.
    mode.forget();
    EXPECT_EQ(mode.update({controlG}).size(), entered.size());
}

}  // namespace
}  // namespace orvex::sway
