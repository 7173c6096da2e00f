#include <gtest/gtest.h>

#include "coach/CoachObservationSamples.h"
#include "coach/agent/CoachAgentActuation.h"
#include "coach/agent/CoachAgentLoop.h"
#include "coach/agent/CoachAgentSettings.h"
#include "coach/agent/CoachAgentTraceRecorder.h"
#include "coach/agent/CoachMCPClient.h"
#include "platform/fake/FakeDesktop.h"

namespace orvex {
namespace {

using fake::FakeDesktop;
using nlohmann::json;

// Stands in for the tool executor: answers from a table and remembers every call.
struct ScriptedTools {
    struct Call {
        std::string tool;
        json arguments;
        std::set<std::string> allowed;
    };
    std::map<std::string, CoachToolOutcome> answers;
    std::vector<Call> calls;

    CoachToolRunner runner() {
        return [this](const std::string& tool, const json& arguments,
                      const std::set<std::string>& allowed) {
            calls.push_back({tool, arguments, allowed});
            const auto found = answers.find(tool);
            return found != answers.end() ? found->second : CoachToolOutcome{tool + " ok"};
        };
    }
};

class CoachAgentTest : public ::testing::Test {
  protected:
    CoachAgentTest() : desktop(FakeDesktop::create(loop)), platform(desktop->platform()) {}

    static GlobalUIObservation pointed() { return testing::saveButtonInFiles(); }

    ManualClock clock;
    RunLoop loop{clock};
    std::shared_ptr<FakeDesktop> desktop;
    Platform platform;
    ScriptedTools tools;
    CoachAgentTraceRecorder recorder;
    CoachMCPClient client{tools.runner(), recorder, clock};
};

TEST_F(CoachAgentTest, ToolsOutsideEachSetAreRefusedWithoutReachingTheExecutor) {
    const std::vector<std::pair<bool, std::string>> refused{
        {false, "type_text"},  {false, "click_element"}, {false, "run_shell"},
        {true, "read_screen"}, {true, "run_shell"},
    };
    for (const auto& [actuation, tool] : refused) {
        try {
            actuation ? client.callActuation(tool) : client.call(tool);
            ADD_FAILURE() << tool << " was allowed";
        } catch (const CoachMCPClient::ClientError& error) {
            EXPECT_EQ(error.kind(), CoachMCPClient::ClientError::Kind::toolNotAllowed);
            EXPECT_EQ(std::string(error.what()), "Dor Arida Agent cannot call '" + tool + "'.");
        }
    }
    EXPECT_TRUE(tools.calls.empty());
    EXPECT_FALSE(recorder.hasSteps());
}

TEST_F(CoachAgentTest, ToolAnswersBecomeResponsesOrErrors) {
    tools.answers["find_element"] = {"Error [ELEMENT_NOT_FOUND]: none", true, "ELEMENT_NOT_FOUND"};
    tools.answers["get_windows"] = {"broken", true, std::nullopt};
    tools.answers["list_apps"] = {"", false, std::nullopt};
    tools.answers["read_screen"] = {std::nullopt, false, std::nullopt};
    const std::vector<std::pair<std::string, std::string>> failures{
        {"find_element", "Tool failed [ELEMENT_NOT_FOUND]: Error [ELEMENT_NOT_FOUND]: none"},
        {"get_windows", "Tool failed: broken"},
        {"list_apps", "Tool 'list_apps' returned no text."},
        {"read_screen", "Tool 'read_screen' returned no text."},
    };
    for (const auto& [tool, message] : failures) {
        try {
            client.call(tool);
            ADD_FAILURE() << tool;
        } catch (const CoachMCPClient::ClientError& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }
    EXPECT_FALSE(recorder.hasSteps());

    const auto response = client.call("get_frontmost_blocker", {{"app_name", "Files"}});
    EXPECT_EQ(response.text, "get_frontmost_blocker ok");
    EXPECT_EQ(tools.calls.back().allowed, CoachMCPClient::readOnlyTools());
    const auto steps = recorder.snapshot();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].kind, CoachAgentTraceStep::Kind::peek);
    EXPECT_EQ(steps[0].summary, "Peeked with get_frontmost_blocker");
    EXPECT_EQ(steps[0].toolName, "get_frontmost_blocker");
    EXPECT_EQ(steps[0].appName, "Files");
}

TEST_F(CoachAgentTest, ClickArgumentsFollowWhatTheControlHas) {
    struct Case {
        std::optional<std::string> title;
        std::optional<std::string> identifier;
        json expected;
    };
    const std::vector<Case> cases{
        {"Save", "save-button", {{"app_name", "Files"}, {"title", "Save"}}},
        {"",
         "save-button",
         {{"app_name", "Files"}, {"role", "AXButton"}, {"title", "save-button"}}},
        {std::nullopt, "", {{"app_name", "Files"}, {"role", "AXButton"}}},
        {std::nullopt, std::nullopt, {{"app_name", "Files"}, {"role", "AXButton"}}},
    };
    CoachAgentActuation actuation(client, recorder, clock);
    for (const Case& c : cases) {
        GlobalUIObservation observation = pointed();
        observation.title = c.title;
        observation.identifier = c.identifier;
        EXPECT_EQ(actuation.clickPointedElement(observation), "click_element ok");
        EXPECT_EQ(tools.calls.back().tool, "click_element");
        EXPECT_EQ(tools.calls.back().arguments, c.expected);
        EXPECT_EQ(tools.calls.back().allowed, CoachMCPClient::actuationTools());
    }
    const auto steps = recorder.snapshot();
    ASSERT_EQ(steps.size(), cases.size());
    EXPECT_EQ(steps[0].summary, "Clicked Save");
    EXPECT_EQ(steps[0].kind, CoachAgentTraceStep::Kind::actuation);
    EXPECT_EQ(steps[0].toolName, "click_element");
    EXPECT_EQ(steps[0].appName, "Files");
    EXPECT_EQ(steps[3].summary, "Clicked Button");
}

TEST_F(CoachAgentTest, FailedOrImpossibleClickRecordsNothing) {
    CoachAgentActuation actuation(client, recorder, clock);
    EXPECT_THROW(
        {
            try {
                actuation.clickPointedElement(std::nullopt);
            } catch (const CoachAgentActuationError& error) {
                EXPECT_STREQ(error.what(), "Point at a control first, then ask to click it.");
                throw;
            }
        },
        CoachAgentActuationError);
    EXPECT_TRUE(tools.calls.empty());

    tools.answers["click_element"] = {"Error [ELEMENT_NOT_FOUND]: gone", true, "ELEMENT_NOT_FOUND"};
    EXPECT_THROW(actuation.clickPointedElement(pointed()), CoachMCPClient::ClientError);
    EXPECT_FALSE(recorder.hasSteps());
}

TEST_F(CoachAgentTest, TraceKeepsTheNewestFortySteps) {
    for (int i = 1; i <= 41; ++i) {
        recorder.record({clock.wallNow(), CoachAgentTraceStep::Kind::explain,
                         "step " + std::to_string(i), std::nullopt, std::nullopt});
    }
    const auto steps = recorder.snapshot();
    ASSERT_EQ(steps.size(), 40u);
    EXPECT_EQ(steps.front().summary, "step 2");
    EXPECT_EQ(steps.back().summary, "step 41");
    recorder.clear();
    EXPECT_FALSE(recorder.hasSteps());
}

TEST_F(CoachAgentTest, HandoffTextShowsGMTTimeOfDay) {
    // 2026-01-01T00:00:00Z plus 13:05:09.75.
    clock.advance(std::chrono::milliseconds(((13 * 60 + 5) * 60 + 9) * 1000 + 750));
    recorder.record({clock.wallNow(), CoachAgentTraceStep::Kind::peek, "Peeked with list_apps",
                     "list_apps", std::nullopt});
    recorder.record({clock.wallNow(), CoachAgentTraceStep::Kind::actuation, "Clicked Save",
                     "click_element", "Files"});
    EXPECT_EQ(recorder.teachHandoffText(),
              "[13:05:09] peek (list_apps): Peeked with list_apps\n"
              "[13:05:09] actuation (click_element) in Files: Clicked Save");
    EXPECT_EQ(recorder.shortcutDraftSummary(),
              "Dor Arida session (2 steps):\n\n" + recorder.teachHandoffText() +
                  "\n\nPaste this into Teach or ask the coach to turn it into a Orvex shortcut.");
    recorder.clear();
    recorder.record(
        {clock.wallNow(), CoachAgentTraceStep::Kind::explain, "x", std::nullopt, std::nullopt});
    EXPECT_TRUE(recorder.shortcutDraftSummary().starts_with("Dor Arida session (1 step):\n\n"));
}

TEST_F(CoachAgentTest, TraceStepsRoundTripThroughJSON) {
    const CoachAgentTraceStep step{clock.wallNow(), CoachAgentTraceStep::Kind::actuation,
                                   "Clicked Save", "click_element", std::nullopt};
    const json encoded = step;
    EXPECT_EQ(encoded["kind"], "actuation");
    EXPECT_EQ(encoded["timestamp"], 788918400.0);
    EXPECT_FALSE(encoded.contains("appName"));
    EXPECT_EQ(encoded.get<CoachAgentTraceStep>(), step);
    EXPECT_THROW(
        (json{{"timestamp", 1}, {"kind", "dance"}, {"summary", ""}}.get<CoachAgentTraceStep>()),
        json::exception);
}

TEST_F(CoachAgentTest, PeekWhileAgentIsOffCallsNothing) {
    CoachAgentLoop agent(client, *platform.userDefaults, [] { return std::string("Files"); });
    try {
        agent.peek(pointed());
        ADD_FAILURE() << "peeked while off";
    } catch (const CoachMCPClient::ClientError& error) {
        EXPECT_STREQ(error.what(), "Dor Arida Agent cannot call 'peek (agent mode off)'.");
    }
    EXPECT_TRUE(tools.calls.empty());
}

TEST_F(CoachAgentTest, PeekAtPointedAppReadsItsTree) {
    CoachAgentSettings::setEnabled(*platform.userDefaults, true);
    tools.answers["get_frontmost_blocker"] = {"Dialog: Replace file?"};
    CoachAgentLoop agent(client, *platform.userDefaults, [] { return std::string("Terminal"); });
    const auto bundle = agent.peek(pointed());
    ASSERT_EQ(tools.calls.size(), 3u);
    EXPECT_EQ(tools.calls[0].tool, "list_apps");
    EXPECT_EQ(tools.calls[0].arguments, json::object());
    EXPECT_EQ(tools.calls[1].tool, "read_screen");
    EXPECT_EQ(tools.calls[1].arguments, (json{{"max_depth", 2}, {"app_name", "Files"}}));
    EXPECT_EQ(tools.calls[2].tool, "get_frontmost_blocker");
    EXPECT_EQ(bundle.targetAppName, "Files");
    EXPECT_EQ(bundle.pointedElementSummary,
              "Source: pointer\nApp: Files\nElement: Save\nRole: Button\nWindow: Report\nPath: "
              "Files > Window Report > Button Save");
    EXPECT_EQ(CoachAgentLoop::observationPromptSection(bundle),
              "## Live Mac observation (read-only)\nPointer target app: Files\n### Pointed UI "
              "element\n" +
                  *bundle.pointedElementSummary +
                  "\nTools used: list_apps, read_screen, get_frontmost_blocker\n### Running "
                  "apps\nlist_apps ok\n### UI tree (depth 2) for Files\nread_screen ok\n### "
                  "Frontmost blocker\nDialog: Replace file?");
    const CoachCard card = CoachAgentLoop::observationCard(bundle);
    EXPECT_EQ(card.title, "Dor Arida looked at your screen");
    EXPECT_EQ(card.sections.back().heading, "Frontmost blocker");
    EXPECT_EQ(recorder.snapshot().size(), 3u);
}

TEST_F(CoachAgentTest, PeekWithNothingPointedReadsTheFrontApplication) {
    CoachAgentSettings::setEnabled(*platform.userDefaults, true);
    tools.answers["get_frontmost_blocker"] = {""};
    CoachAgentLoop agent(client, *platform.userDefaults, [] { return std::string("Terminal"); });
    GlobalUIObservation own = pointed();
    own.bundleIdentifier = "orvex.desktop";
    for (const std::optional<GlobalUIObservation>& observation :
         {std::optional<GlobalUIObservation>{}, std::optional(own)}) {
        tools.calls.clear();
        const auto bundle = agent.peek(observation);
        ASSERT_EQ(tools.calls.size(), 3u);
        EXPECT_EQ(tools.calls[0].tool, "list_apps");
        EXPECT_EQ(tools.calls[1].arguments, (json{{"max_depth", 2}, {"app_name", "Terminal"}}));
        EXPECT_EQ(bundle.pointedElementSummary, std::nullopt);
        EXPECT_EQ(bundle.blockerSummary, std::nullopt);
        EXPECT_EQ(bundle.frontAppsSummary, "list_apps ok");
    }
}

TEST_F(CoachAgentTest, FailureCardSaysWhatToTry) {
    const CoachCard card = CoachAgentLoop::observationFailureCard("Tool failed: no display");
    EXPECT_EQ(card.title, "Could not look at screen");
    EXPECT_EQ(card.subtitle, "Tool failed: no display");
    ASSERT_EQ(card.sections.size(), 1u);
    EXPECT_EQ(card.sections[0].heading, "What to try");
    EXPECT_EQ(card.sections[0].lines.size(), 3u);
}

}  // namespace
}  // namespace orvex
