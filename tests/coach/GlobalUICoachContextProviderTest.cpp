#include <gtest/gtest.h>

#include "coach/CoachObservationSamples.h"
#include "coach/agent/CoachAgentActuation.h"
#include "coach/agent/CoachAgentTraceRecorder.h"
#include "coach/providers/GlobalUICoachContextProvider.h"

namespace orvex {
namespace {

using testing::saveButtonInFiles;

class GlobalUICoachContextProviderTest : public ::testing::Test {
  protected:
    GlobalUICoachContextProvider makeProvider() {
        GlobalUICoachContextProvider::Sources sources;
        sources.observationProvider = [this] { return observation; };
        sources.accessibilityProvider = [this] { return accessibility; };
        sources.screenRecordingProvider = [this] { return screenRecording; };
        sources.macGuideStatusProvider = [this] { return status; };
        sources.clickPointedElement = [this](const std::optional<GlobalUIObservation>& pointed) {
            if (!pointed) {
                throw CoachAgentActuationError::noPointedElement();
            }
            clicked.push_back(pointed->displayTitle());
            return std::string("Clicked 'Save'");
        };
        return GlobalUICoachContextProvider(std::move(sources), recorder);
    }

    std::optional<GlobalUIObservation> observation;
    bool accessibility = true;
    bool screenRecording = false;
    MacGuidePermissionStatus status{};
    std::vector<std::string> clicked;
    CoachAgentTraceRecorder recorder;
};

TEST_F(GlobalUICoachContextProviderTest, ContextBlockWithoutAccessibilityHasNoElement) {
    accessibility = false;
    auto provider = makeProvider();
    EXPECT_EQ(provider.configurationSummary(),
              "Product: Lanterna Dor Arida\nMode: cross-app pointer-aware help\nAccessibility "
              "permission: missing\nScreen recording permission: missing\nObserved UI element: "
              "none");
    EXPECT_EQ(provider.recentActivity(10), "No live cross-app UI observation is available.");
}

TEST_F(GlobalUICoachContextProviderTest, ContextBlockDescribesTheObservedElement) {
    screenRecording = true;
    observation = saveButtonInFiles();
    auto provider = makeProvider();
    EXPECT_EQ(provider.configurationSummary(),
              "Product: Lanterna Dor Arida\nMode: cross-app pointer-aware help\nAccessibility "
              "permission: granted\nScreen recording permission: granted\nObservation source: "
              "pointer\nPointed app: Files\nPointed element: Save\nRole: Button\nWindow: "
              "Report\nPath: Files > Window Report > Button Save\nPointer location: x=412 y=88");
    EXPECT_EQ(provider.recentActivity(10),
              "Latest observed app: Files\nLatest observed control: Save\nLatest observed path: "
              "Files > Window Report > Button Save");
    EXPECT_EQ(provider.shortcutInfo("Anything"),
              "Dor Arida does not manage shortcuts directly. It observes UI context across apps.");
    EXPECT_TRUE(provider.manualText().starts_with(
        "Lanterna Dor Arida watches the UI element under the user's pointer or current keyboard "
        "focus."));
}

TEST_F(GlobalUICoachContextProviderTest, QuestionsGoToTheFirstMatchingFamily) {
    observation = saveButtonInFiles();
    auto provider = makeProvider();
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"How do I grant Accessibility access?", "Accessibility Permission Needed"},
        {"Can you SEE MY SCREEN?", "Screen Recording"},
        // The screen-recording family comes before the verbal guide.
        {"set up verbal guide with screen capture", "Screen Recording"},
        {"Hover and hear please", "Set Up Verbal Dor Arida"},
        {"push to talk?", "Set Up Speech Input"},
        {"click what I'm pointing at", "Clicked Pointed Control"},
        {"Copy agent trace", "Nothing To Save Yet"},
        {"What is under my cursor?", "Save"},
        {"help me", "Save"},
        {"What is the weather?", std::nullopt},
    };
    for (const auto& [question, title] : cases) {
        const auto answer = provider.handleLocalActionRequest(question);
        if (!title) {
            EXPECT_FALSE(answer) << question;
            continue;
        }
        ASSERT_TRUE(answer && answer->card) << question;
        EXPECT_EQ(answer->card->title, *title) << question;
    }
}

TEST_F(GlobalUICoachContextProviderTest, PointedElementCardWithAndWithoutObservation) {
    auto provider = makeProvider();
    auto answer = provider.handleLocalActionRequest("help me with this");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(answer->answer,
              "Point at a control and ask again. I do not have a live UI element yet.");
    EXPECT_EQ(answer->card->title, "Point At Something First");
    EXPECT_EQ(answer->card->followUpPrompts.size(), 4u);

    observation = saveButtonInFiles();
    answer = provider.handleLocalActionRequest("what is this");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(answer->answer, "Pointer is over Save in Files. It looks like a Button.");
    ASSERT_EQ(answer->card->sections.size(), 2u);
    EXPECT_EQ(answer->card->sections[0].lines, saveButtonInFiles().detailLines());
    EXPECT_EQ(answer->card->sections[1].heading, "How To Think About It");
    EXPECT_EQ(answer->card->followUpPrompts.front(), "What should I do next here?");
}

TEST_F(GlobalUICoachContextProviderTest, ClickWithNothingPointedAtCannotClick) {
    auto provider = makeProvider();
    const auto answer = provider.handleLocalActionRequest("click this");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(answer->answer, "Point at a control first, then ask to click it.");
    EXPECT_EQ(answer->card->title, "Could Not Click");
    EXPECT_EQ(answer->card->subtitle, "Point at a control first, then ask to click it.");
    EXPECT_EQ(answer->card->sections.at(0).heading, "What To Try");
    EXPECT_TRUE(answer->card->followUpPrompts.empty());
}

TEST_F(GlobalUICoachContextProviderTest, ClickWithoutAccessibilityAsksForItAndClicksNothing) {
    accessibility = false;
    observation = saveButtonInFiles();
    auto provider = makeProvider();
    const auto answer = provider.handleLocalActionRequest("press this button");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(answer->card->title, "Accessibility Permission Needed");
    EXPECT_TRUE(clicked.empty());
}

TEST_F(GlobalUICoachContextProviderTest, ClickedControlCardCarriesTheToolText) {
    observation = saveButtonInFiles();
    auto provider = makeProvider();
    const auto answer = provider.handleLocalActionRequest("Click it for me");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(clicked, std::vector<std::string>{"Save"});
    EXPECT_EQ(answer->answer, "Clicked 'Save'");
    EXPECT_EQ(answer->card->subtitle, "Dor Arida actuation · click_element");
    EXPECT_EQ(answer->card->sections.at(0).lines, std::vector<std::string>{"Clicked 'Save'"});
}

TEST_F(GlobalUICoachContextProviderTest, SessionTraceCardCountsSteps) {
    recorder.record({ManualClock::defaultWallStart(), CoachAgentTraceStep::Kind::explain,
                     "Explained Save", std::nullopt, "Files"});
    auto provider = makeProvider();
    const auto answer = provider.handleLocalActionRequest("save agent trace");
    ASSERT_TRUE(answer && answer->card);
    EXPECT_EQ(answer->answer,
              "Dor Arida session draft (1 steps). Use the menu item Copy Dor Arida Session or "
              "paste into Teach.");
    EXPECT_EQ(answer->card->sections.at(0).heading, "Session Trace");
    EXPECT_EQ(answer->card->sections.at(0).lines,
              std::vector<std::string>{"[00:00:00] explain in Files: Explained Save"});
}

TEST_F(GlobalUICoachContextProviderTest, VerbalGuideCardFollowsPermissionAndPreferences) {
    struct Case {
        bool accessibility;
        bool overlay;
        std::string answer;
        std::string subtitle;
    };
    const std::vector<Case> cases{
        {false, true,
         "Verbal Dor Arida still needs Accessibility. Open the Orvex menu, choose Grant "
         "Accessibility, then turn on Orvex Pro in System Settings.",
         "Start with Accessibility, then turn on the overlay."},
        {true, true,
         "Verbal Dor Arida is ready. Hover over a control and pause, or press Control Option E "
         "to explain it.",
         "Hover, pause, or press ⌃⌥E — no microphone required."},
        {true, false,
         "Accessibility is on. Next, open the Orvex menu and turn on Show Live Guide Overlay, "
         "then Speak Under Pointer or use Control Option E.",
         "Hover, pause, or press ⌃⌥E — no microphone required."},
    };
    for (const Case& c : cases) {
        accessibility = c.accessibility;
        status.overlayEnabled = c.overlay;
        auto provider = makeProvider();
        const auto answer = provider.handleLocalActionRequest("set up tts");
        ASSERT_TRUE(answer && answer->card);
        EXPECT_EQ(answer->answer, c.answer);
        EXPECT_EQ(answer->card->subtitle, c.subtitle);
        EXPECT_EQ(answer->card->sections.at(1).lines.back(), "Grant Accessibility…");
    }
}

}  // namespace
}  // namespace orvex
