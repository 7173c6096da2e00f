/*
 * Checks the rules that decide which notice, if any, an editor area shows. The planner is called
 * without an object and gets the area and the counts as arguments, so each case stands alone and
 * needs no fixture. The last test covers the conversion between areas and their words.
 */
#include <gtest/gtest.h>

#include "coach/editor/CoachRadarPlanner.h"

namespace orvex {
namespace {

using D = CoachRadarDestination;

TEST(CoachRadarPlannerTest, ChoosesTheNoticeByAreaAndCounts) {
    struct Case {
        D destination;
        int64_t shortcuts, menus, palettes;
        const char* title;  // nullptr: no notice
    };
    // The rows sit on both sides of each threshold. Shortcuts have a notice only while there are
    // none. Menus change their text at two, so 0 and 1 share a title, while palettes already
    // change at one. Coach, canvas and log give no notice.
    const Case cases[] = {
        {D::shortcuts, 0, 5, 5, "This is where Orvex starts"},
        {D::shortcuts, 1, 0, 0, nullptr},
        {D::menus, 0, 0, 0, "Menus are unexplored territory"},
        {D::menus, 0, 1, 0, "Menus are unexplored territory"},
        {D::menus, 0, 2, 0, "Menus organize your automation"},
        {D::palettes, 0, 0, 0, "Palettes are a different style of control"},
        {D::palettes, 0, 0, 1, "Palettes are your floating toolboxes"},
        {D::speech, 9, 9, 9, "Speech needs a guide the first time"},
        {D::teach, 0, 0, 0, "Show Orvex what to automate"},
        {D::security, 0, 0, 0, "Permissions decide how much Orvex can really do"},
        {D::coach, 0, 0, 0, nullptr},
        {D::canvas, 0, 0, 0, nullptr},
        {D::log, 0, 0, 0, nullptr},
    };
    for (const Case& test : cases) {
        // Puts the area and counts, such as "menus 1/2/0", into a failure message to identify the
        // row.
        SCOPED_TRACE(std::string(rawValue(test.destination)) + " " +
                     std::to_string(test.shortcuts) + "/" + std::to_string(test.menus) + "/" +
                     std::to_string(test.palettes));
        const CoachRadarContext context{.shortcutsCount = test.shortcuts,
                                        .menusCount = test.menus,
                                        .palettesCount = test.palettes,
                                        .contextsCount = 0,
                                        .launchersCount = 0,
                                        .engineRunning = false};
        const auto notice = CoachRadarPlanner::notice(test.destination, context);
        // Checks presence first, so that rows without a title never compare a null pointer with a
        // string.
        ASSERT_EQ(notice.has_value(), test.title != nullptr);
        if (notice) {
            EXPECT_EQ(notice->title, test.title);
            EXPECT_EQ(notice->destination, test.destination);
            EXPECT_EQ(notice->posterSteps.size(), 4u);
        }
    }
}

// One menu still counts as unexplored, so the prompt must be the one for a user who has not built
// any menu workflows.
TEST(CoachRadarPlannerTest, TheMenusPromptFollowsTheVariant) {
    const auto one = CoachRadarPlanner::notice(D::menus, {.shortcutsCount = 0,
                                                          .menusCount = 1,
                                                          .palettesCount = 0,
                                                          .contextsCount = 0,
                                                          .launchersCount = 0,
                                                          .engineRunning = true});
    ASSERT_TRUE(one);
    EXPECT_EQ(one->prompt,
              "You have not built out menu workflows yet. The guide can show when menus beat "
              "hotkeys.");
    EXPECT_EQ(one->posterTitle, "Menus In Orvex");
    EXPECT_EQ(one->coachPrompt, "Explain how Orvex menus work and when I should use one");
}

TEST(CoachRadarPlannerTest, DestinationsKeepTheirWordsAndNames) {
    const std::pair<D, std::pair<const char*, const char*>> expected[] = {
        {D::shortcuts, {"shortcuts", "Shortcuts"}},
        {D::menus, {"menus", "Menus"}},
        {D::palettes, {"palettes", "Palettes"}},
        {D::coach, {"coach", "AI Coach"}},
        {D::speech, {"speech", "Speech"}},
        {D::canvas, {"canvas", "AI Canvas"}},
        {D::teach, {"teach", "Teach"}},
        {D::security, {"security", "Security"}},
        {D::log, {"log", "Activity Log"}},
    };
    // Runs both directions for each area: the stored word must lead back to the same area,
    // otherwise saved or passed words would stop matching.
    for (const auto& [destination, words] : expected) {
        EXPECT_EQ(rawValue(destination), words.first);
        EXPECT_EQ(displayName(destination), words.second);
        EXPECT_EQ(coachRadarDestination(words.first), destination);
    }
    // Only the exact lower-case word is accepted; the display name is not.
    EXPECT_EQ(coachRadarDestination("Shortcuts"), std::nullopt);
}

}  // namespace
}  // namespace orvex
