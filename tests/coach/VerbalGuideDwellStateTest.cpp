#include <gtest/gtest.h>

#include "coach/CoachObservationSamples.h"
#include "coach/observation/VerbalGuideDwellState.h"

namespace orvex {
namespace {

using std::chrono::milliseconds;

const MonotonicTime kStart{std::chrono::seconds(1000)};

TEST(VerbalGuideDwellStateTest, SpeaksOncePerVisitAfterTheDwell) {
    using Kind = VerbalGuideTickAction::Kind;
    const GlobalUIObservation name = testing::textFieldInFiles("Name");
    const GlobalUIObservation typed = testing::textFieldInFiles("Name", "Rep");
    GlobalUIObservation helpOnly = name;
    helpOnly.help = "Other help";
    helpOnly.pointerLocation = {400, 300};
    const GlobalUIObservation other = testing::textFieldInFiles("Size");
    struct Step {
        const char* what;
        int atMilliseconds;
        std::optional<GlobalUIObservation> observation;
        Kind expected;
    };
    const std::vector<Step> steps{
        {"nothing yet", 0, std::nullopt, Kind::idle},
        {"arrive", 100, name, Kind::interruptSpeech},
        {"not yet", 1000, name, Kind::idle},
        {"dwell reached", 1100, name, Kind::speak},
        {"stay longer", 5000, name, Kind::idle},
        {"help and position are not the element", 5100, helpOnly, Kind::idle},
        {"typing changes the element", 5200, typed, Kind::interruptSpeech},
        {"typed value spoken after its dwell", 6200, typed, Kind::speak},
        {"move to another", 6300, other, Kind::interruptSpeech},
        {"another spoken after its dwell", 7300, other, Kind::speak},
        {"leave", 7400, std::nullopt, Kind::interruptSpeech},
        {"still nothing", 7500, std::nullopt, Kind::idle},
        {"return", 7600, other, Kind::interruptSpeech},
        {"return needs a new dwell", 8000, other, Kind::idle},
        {"spoken again", 8600, other, Kind::speak},
    };
    VerbalGuideDwellState state;
    for (const Step& step : steps) {
        const VerbalGuideTickAction action = state.tick(
            step.observation, kStart + milliseconds(step.atMilliseconds), milliseconds(1000));
        EXPECT_EQ(action.kind, step.expected) << step.what;
        if (action.kind == Kind::speak) {
            EXPECT_EQ(action.text, step.observation->verbalNarrationText()) << step.what;
        }
    }
    state.reset();
    EXPECT_EQ(state, VerbalGuideDwellState{});
}

}  // namespace
}  // namespace orvex
