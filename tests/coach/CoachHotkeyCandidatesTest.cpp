#include <gtest/gtest.h>

#include "coach/answers/CoachHotkeyCandidates.h"
#include "model/KeyCodeMap.h"

namespace orvex {
namespace {

HotkeyChoice letter(char name) {
    return {*KeyCodeMap::keyCode(std::string(1, name)), kCoachHotkeyModifiers};
}

void bind(DataStore& store, char name, uint64_t modifiers) {
    const EntityID id = store.takeNextID(EntityKind::launcher);
    store.launchers.push_back(
        Launcher{.id = id,
                 .name = "",
                 .trigger = HotkeyTrigger{.keycode = letter(name).keycode, .modifiers = modifiers},
                 .editorRect = ""});
}

TEST(CoachHotkeyCandidatesTest, LettersOfTheNameComeFirstThenTheAlphabet) {
    DataStore store;
    EXPECT_EQ(hotkeyCandidates("Safari", store, 3),
              (std::vector<HotkeyChoice>{letter('S'), letter('A'), letter('F')}));
    EXPECT_EQ(hotkeyCandidates("Safari", store, 6),
              (std::vector<HotkeyChoice>{letter('S'), letter('A'), letter('F'), letter('R'),
                                         letter('I'), letter('B')}));
    EXPECT_EQ(hotkeyCandidates("1Password 7", store, 2),
              (std::vector<HotkeyChoice>{letter('P'), letter('A')}));
    EXPECT_EQ(hotkeyCandidates("", store, 2),
              (std::vector<HotkeyChoice>{letter('A'), letter('B')}));
    EXPECT_EQ(letter('S').displayText(), "⌃⌥⇧S");
}

TEST(CoachHotkeyCandidatesTest, PassesOverLettersBoundWithTheSameModifiersOnly) {
    DataStore store;
    bind(store, 'S', kCoachHotkeyModifiers);
    // Other modifiers do not take the letter.
    bind(store, 'A', kCoachHotkeyModifiers | kModifierCommand);
    bind(store, 'F', kModifierControl | kModifierOption);
    EXPECT_EQ(hotkeyCandidates("Safari", store, 3),
              (std::vector<HotkeyChoice>{letter('A'), letter('F'), letter('R')}));
}

TEST(CoachHotkeyCandidatesTest, AFullAlphabetLeavesNothing) {
    DataStore store;
    for (char name = 'A'; name <= 'Z'; ++name) {
        bind(store, name, kCoachHotkeyModifiers);
    }
    EXPECT_TRUE(hotkeyCandidates("Safari", store, 3).empty());
}

TEST(CoachHotkeyCandidatesTest, TheLetterTableHoldsEveryLetter) {
    const auto& table = coachLetterKeyTable();
    ASSERT_EQ(table.size(), 26u);
    for (const auto& [name, code] : table) {
        EXPECT_EQ(KeyCodeMap::keyName(code), std::string(1, name));
    }
}

}  // namespace
}  // namespace orvex
