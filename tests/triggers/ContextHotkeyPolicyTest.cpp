/*
 * Feeds hand-built contexts to ContextHotkeyPolicy::compute and checks both halves of the result:
 * the flag that suppresses every hotkey and the collected combos. A combo is one integer, the key
 * code merged with its modifier flags, and shouldBlockHotkey has to match a key press against it.
 * The tables run one test per row and report a failure under the row's name. The block tests build
 * the policy directly and leave compute out.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/KeyEvent.h"
#include "triggers/ContextHotkeyPolicy.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

ContextRule suppressAll() {
    return {.kind = ContextRuleKind::hotkeyExclusion, .keySpecific = false};
}

ContextRule suppressCombo(Parameters params) {
    return {.kind = ContextRuleKind::hotkeyExclusion, .keySpecific = true, .params = params};
}

Context contextWith(std::vector<ContextRule> rules) {
    return {.id = 1, .name = "Game", .rules = std::move(rules)};
}

TEST(ContextHotkeyPolicyTest, NoContextsBlockNothing) {
    const auto policy = ContextHotkeyPolicy::compute({});
    EXPECT_EQ(policy, ContextHotkeyPolicy{});
    EXPECT_FALSE(policy.shouldBlockHotkey(KeyCodes::f5, 0));
    EXPECT_FALSE(policy.shouldBlockHotkey(KeyCodes::k, KeyFlags::command));
}

struct ComboCase {
    const char* name;
    Parameters params;
    // Empty when the parameters hold no usable key code, otherwise a single combo: one rule adds
    // at most one here.
    std::vector<int64_t> expected;
};

class ContextHotkeyPolicyComboTest : public ::testing::TestWithParam<ComboCase> {};

TEST_P(ContextHotkeyPolicyComboTest, ReadsTheFirstNonZeroIntegerUnderTheKnownKeys) {
    const auto policy =
        ContextHotkeyPolicy::compute({contextWith({suppressCombo(GetParam().params)})});
    EXPECT_FALSE(policy.suppressAllHotkeys);
    EXPECT_EQ(std::vector<int64_t>(policy.suppressedCombos.begin(), policy.suppressedCombos.end()),
              GetParam().expected);
}

// The stored form of Command+K: flag bits and key code merged into one signed integer, as rule
// parameters carry it.
const int64_t cmdK = static_cast<int64_t>(KeyFlags::command) | KeyCodes::k;

// Zero moves the search on, so 0 under the misspelled name and 96 under the capitalised one give
// 96, while 40 under the lower-case name hides the 96 behind it. A double counts only when whole:
// 96.0 gives 96, 96.5 nothing. The text "96" is not converted.
INSTANTIATE_TEST_SUITE_P(
    Keys, ContextHotkeyPolicyComboTest,
    ::testing::Values(
        ComboCase{"LowerCaseKey", {{"ruleexcludekeycode", int64_t{96}}}, {96}},
        ComboCase{"MisspelledKey", {{"ruleExlcudeKKeycode", cmdK}}, {cmdK}},
        ComboCase{"CapitalisedKey", {{"RuleExcludeKeycode", int64_t{96}}}, {96}},
        ComboCase{"ZeroCountsAsAbsent",
                  {{"ruleExlcudeKKeycode", int64_t{0}}, {"RuleExcludeKeycode", int64_t{96}}},
                  {96}},
        ComboCase{"FirstKeyWins",
                  {{"ruleexcludekeycode", int64_t{40}}, {"RuleExcludeKeycode", int64_t{96}}},
                  {40}},
        ComboCase{"WholeNumberAsDouble", {{"ruleexcludekeycode", 96.0}}, {96}},
        ComboCase{"TextIsNoNumber", {{"ruleexcludekeycode", "96"}}, {}},
        ComboCase{"FractionIsNoNumber", {{"ruleexcludekeycode", 96.5}}, {}},
        ComboCase{"OtherKeysAreIgnored", {{"keycode", int64_t{96}}}, {}},
        ComboCase{"EmptyParameters", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A rule whose params were never set is passed over; it must not widen into suppressing
// everything.
TEST(ContextHotkeyPolicyTest, KeySpecificRuleWithoutParametersAddsNothing) {
    const auto policy = ContextHotkeyPolicy::compute(
        {contextWith({{.kind = ContextRuleKind::hotkeyExclusion, .keySpecific = true}})});
    EXPECT_EQ(policy, ContextHotkeyPolicy{});
}

// The second rule carries a parameter that would give combo 96 in an exclusion rule, so only its
// kind keeps it out.
TEST(ContextHotkeyPolicyTest, RulesOfOtherKindsDoNotAffectHotkeys) {
    const auto policy = ContextHotkeyPolicy::compute(
        {contextWith({{.kind = ContextRuleKind::general, .keySpecific = false},
                      {.kind = ContextRuleKind::general,
                       .keySpecific = true,
                       .params = Parameters{{"ruleexcludekeycode", int64_t{96}}}}})});
    EXPECT_EQ(policy, ContextHotkeyPolicy{});
}

TEST(ContextHotkeyPolicyTest, SuppressAllStaysSetAndCombosAreStillCollected) {
    const auto policy = ContextHotkeyPolicy::compute(
        {contextWith({suppressAll()}),
         contextWith({suppressCombo({{"ruleexcludekeycode", int64_t{96}}})})});
    EXPECT_TRUE(policy.suppressAllHotkeys);
    // The flag already blocks everything, yet 96 is still collected: compute may not stop at the
    // first rule that suppresses all.
    EXPECT_THAT(policy.suppressedCombos, ElementsAre(96));
    EXPECT_TRUE(policy.shouldBlockHotkey(KeyCodes::a, 0));
    EXPECT_TRUE(policy.shouldBlockHotkey(KeyCodes::k, KeyFlags::command));
}

TEST(ContextHotkeyPolicyTest, EqualityComparesBothFields) {
    EXPECT_EQ((ContextHotkeyPolicy{false, {96}}), (ContextHotkeyPolicy{false, {96}}));
    EXPECT_NE((ContextHotkeyPolicy{true, {96}}), (ContextHotkeyPolicy{false, {96}}));
    EXPECT_NE((ContextHotkeyPolicy{false, {96}}), (ContextHotkeyPolicy{false, {97}}));
    EXPECT_THAT(ContextHotkeyPolicy{}.suppressedCombos, IsEmpty());
}

struct BlockCase {
    const char* name;
    int64_t keycode;
    uint64_t modifiers;
    bool blocked;
};

class ContextHotkeyPolicyBlockTest : public ::testing::TestWithParam<BlockCase> {};

// The policy suppresses F5 alone and Command+K.
TEST_P(ContextHotkeyPolicyBlockTest, ComparesOnlyTheModifierMask) {
    const ContextHotkeyPolicy policy{false, {96, cmdK}};
    EXPECT_EQ(policy.shouldBlockHotkey(GetParam().keycode, GetParam().modifiers),
              GetParam().blocked);
}

// Fn, the numeric pad flag and the low bits 0x108 are dropped before the comparison, so F5 with
// them is still 96. Shift and Caps Lock lie inside the mask and make a different combo. The match
// is exact: Command+K does not cover Command+Shift+K.
INSTANTIATE_TEST_SUITE_P(
    Combos, ContextHotkeyPolicyBlockTest,
    ::testing::Values(
        BlockCase{"F5Alone", KeyCodes::f5, 0, true},
        BlockCase{"ShiftF5", KeyCodes::f5, KeyFlags::shift, false},
        BlockCase{"F5WithFn", KeyCodes::f5, KeyFlags::secondaryFn, true},
        BlockCase{"F5WithNumericPadAndLowBits", KeyCodes::f5, KeyFlags::numericPad | 0x108, true},
        BlockCase{"F5WithCapsLock", KeyCodes::f5, KeyFlags::capsLock, false},
        BlockCase{"CommandK", KeyCodes::k, KeyFlags::command, true},
        BlockCase{"CommandShiftK", KeyCodes::k, KeyFlags::command | KeyFlags::shift, false},
        BlockCase{"KAlone", KeyCodes::k, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the pressed modifiers are masked, not the stored combo. The stored value keeps its Fn bit
// while a press of Fn+F5 is reduced to 96, so the two cannot be equal.
TEST(ContextHotkeyPolicyTest, ComboStoredWithBitsOutsideTheMaskNeverMatches) {
    const int64_t withFn = static_cast<int64_t>(KeyFlags::secondaryFn) | KeyCodes::f5;
    const ContextHotkeyPolicy policy{false, {withFn}};
    EXPECT_FALSE(policy.shouldBlockHotkey(KeyCodes::f5, KeyFlags::secondaryFn));
    EXPECT_FALSE(policy.shouldBlockHotkey(KeyCodes::f5, 0));
}

}  // namespace
}  // namespace orvex
