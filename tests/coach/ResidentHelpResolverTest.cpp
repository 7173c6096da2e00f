/*
 * Checks which help target wins when both an Orvex control and an element of another application
 * are known, and how such an element is turned into a target. The first test runs a table of
 * combinations through resolve(); the second builds a target from one observation and looks at its
 * texts.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "coach/CoachObservationSamples.h"
#include "coach/observation/ResidentHelpResolver.h"

namespace orvex {
namespace {

PointerHelpTarget target(const std::string& identifier) {
    return PointerHelpTarget{identifier, "Title of " + identifier, "", {}, ""};
}

TEST(ResidentHelpResolverTest, ChoosesBetweenOwnControlsAndOtherApplications) {
    const PointerHelpFocus control{target("editor.save"), PointerHelpFocus::State::current};
    const PointerHelpFocus area{target("area.shortcuts"), PointerHelpFocus::State::current};
    const PointerHelpFocus recentArea{target("area.shortcuts"), PointerHelpFocus::State::recent};
    const GlobalUIObservation other = testing::textFieldInFiles("Name");
    // An empty prefix means that nothing should be resolved, and the expected state is then
    // ignored. A prefix is enough because only the "global." start of an observed element's
    // identifier matters here.
    struct Case {
        const char* name;
        std::optional<PointerHelpFocus> local;
        std::optional<GlobalUIObservation> observation;
        std::optional<std::string> expectedIdentifierPrefix;
        PointerHelpFocus::State expectedState;
    };
    // An own control beats the other application, but a whole area is less specific and gives way
    // to it while current. An area that is merely recent keeps its place, and so does an area with
    // nothing to compete against.
    const std::vector<Case> cases{
        {"nothing", std::nullopt, std::nullopt, std::nullopt, PointerHelpFocus::State::current},
        {"other app only", std::nullopt, other, "global.", PointerHelpFocus::State::current},
        {"own control wins", control, other, "editor.save", PointerHelpFocus::State::current},
        {"area gives way", area, other, "global.", PointerHelpFocus::State::current},
        {"area alone", area, std::nullopt, "area.shortcuts", PointerHelpFocus::State::current},
        {"recent area wins", recentArea, other, "area.shortcuts", PointerHelpFocus::State::recent},
    };
    for (const Case& c : cases) {
        const auto resolved = ResidentHelpResolver::resolve(c.local, c.observation);
        if (!c.expectedIdentifierPrefix) {
            EXPECT_FALSE(resolved) << c.name;
            // Skips the checks below, which would dereference an empty result.
            continue;
        }
        ASSERT_TRUE(resolved) << c.name;
        EXPECT_TRUE(resolved->target.identifier.starts_with(*c.expectedIdentifierPrefix))
            << c.name << ": " << resolved->target.identifier;
        EXPECT_EQ(resolved->state, c.expectedState) << c.name;
    }
}

TEST(ResidentHelpResolverTest, TargetFromObservationDescribesTheElement) {
    // The sample's label "Name" and its application Files come back in the title and the summary
    // below; the window title is added for the details.
    GlobalUIObservation observation = testing::textFieldInFiles("Name");
    observation.windowTitle = "Home";
    const auto made = ResidentHelpResolver::target(observation);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->title, "Name");
    EXPECT_EQ(made->summary, "Pointer is over Name in Files.");
    // The details are searched rather than indexed, so adding or reordering entries does not break
    // the test. The role appears as readable words, "Text Field".
    EXPECT_NE(std::find(made->details.begin(), made->details.end(), "Control type: Text Field"),
              made->details.end());
    EXPECT_NE(std::find(made->details.begin(), made->details.end(), "Window: Home"),
              made->details.end());
    EXPECT_FALSE(made->coachPrompt.empty());
}

}  // namespace
}  // namespace orvex
