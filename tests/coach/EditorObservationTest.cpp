#include <gtest/gtest.h>

#include "coach/editor/EditorObservation.h"

namespace orvex {
namespace {

TEST(EditorObservationTest, DescriptionJoinsTheKnownParts) {
    struct Case {
        EditorObservation observation;
        const char* description;
    };
    const Case cases[] = {
        {{CoachRadarDestination::shortcuts, std::nullopt, std::nullopt}, "area Shortcuts"},
        {{CoachRadarDestination::shortcuts, "", ""}, "area Shortcuts"},
        {{CoachRadarDestination::coach, "Work", std::nullopt}, "area AI Coach · context Work"},
        {{CoachRadarDestination::log, std::nullopt, "Launch Safari"},
         "area Activity Log · Launch Safari"},
        {{CoachRadarDestination::menus, "Mail", "Launch Mail"},
         "area Menus · context Mail · Launch Mail"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(test.observation.description(), test.description);
    }
}

TEST(EditorObservationTest, TheCentreKeepsTheLastReportUntilTheEditorCloses) {
    EditorObservationCenter center;
    EXPECT_EQ(center.observation(), std::nullopt);
    center.update({CoachRadarDestination::menus, "Work", std::nullopt});
    center.update({CoachRadarDestination::palettes, std::nullopt, std::nullopt});
    ASSERT_TRUE(center.observation());
    EXPECT_EQ(center.observation()->destination, CoachRadarDestination::palettes);
    center.clear();
    EXPECT_EQ(center.observation(), std::nullopt);
}

}  // namespace
}  // namespace orvex
