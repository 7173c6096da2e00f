/*
 * Checks how two providers are merged into one: the application's own, and a global one for
 * whatever else is on screen. The observation decides whether the user is in another application;
 * if so, the global texts are added after the app's and the global provider is asked first. Both
 * inner providers are fakes that put their name into every text, so each expected string shows who
 * contributed and in what order.
 */
#include <gtest/gtest.h>

#include "coach/providers/ResidentCoachContextProvider.h"

namespace orvex {
namespace {

// A provider that names itself in every text and answers the questions it was given.
class NamedProvider final : public CoachProvider {
  public:
    NamedProvider(std::string name, std::set<std::string> answers)
        : name_(std::move(name)), answers_(std::move(answers)) {}

    std::string manualText() override { return name_ + " manual"; }
    std::string configurationSummary() override { return name_ + " summary"; }
    std::optional<std::string> shortcutInfo(const std::string& shortcut) override {
        return name_ + " shortcut " + shortcut;
    }
    std::string recentActivity(std::size_t limit) override {
        return name_ + " activity " + std::to_string(limit);
    }
    std::optional<CoachLocalActionResult> handleLocalActionRequest(
        const std::string& question) override {
        // An empty result means the question is declined, which lets the merging provider try the
        // other one.
        if (!answers_.contains(question)) {
            return std::nullopt;
        }
        return CoachLocalActionResult{name_ + " answer", std::nullopt, std::nullopt};
    }

  private:
    std::string name_;
    std::set<std::string> answers_;
};

// Fills in the application name and bundle identifier that the ownership check looks at, plus a
// plain role.
GlobalUIObservation observationIn(const std::string& appName, const std::string& bundle) {
    GlobalUIObservation observation;
    observation.appName = appName;
    observation.bundleIdentifier = bundle;
    observation.role = "AXButton";
    return observation;
}

class ResidentCoachContextProviderTest : public ::testing::Test {
  protected:
    ResidentCoachContextProvider makeProvider() {
        // Both fakes answer "both", so the name in the reply reveals who was asked first; "app
        // only" shows the fallback. The returned provider reads the fixture's observation through
        // a captured pointer and must not outlive the test.
        return ResidentCoachContextProvider(
            std::make_shared<NamedProvider>("app", std::set<std::string>{"both", "app only"}),
            std::make_shared<NamedProvider>("global", std::set<std::string>{"both"}),
            [this] { return observation; }, [] { return std::set<std::string>{"orvex.desktop"}; });
    }
    std::optional<GlobalUIObservation> observation;
};

TEST_F(ResidentCoachContextProviderTest, OtherApplicationAddsItsContextAndAnswersFirst) {
    observation = observationIn("Files", "org.gnome.Nautilus.desktop");
    auto provider = makeProvider();
    EXPECT_TRUE(provider.isCrossApplication());
    EXPECT_EQ(provider.configurationSummary(),
              "app summary\n\n--- CROSS-APP OBSERVATION ---\n\nglobal summary");
    // The limit of 5 is passed on to both providers and not split between them.
    EXPECT_EQ(provider.recentActivity(5),
              "app activity 5\n\n--- LIVE CROSS-APP OBSERVATION ---\n\nglobal activity 5");
    EXPECT_EQ(provider.handleLocalActionRequest("both")->answer, "global answer");
    // The global provider is asked first, declines this question, and the app provider then
    // answers it.
    EXPECT_EQ(provider.handleLocalActionRequest("app only")->answer, "app answer");
    EXPECT_FALSE(provider.handleLocalActionRequest("neither"));
    // Shortcuts belong to the app alone: the global fake would have answered as well, but its text
    // does not appear.
    EXPECT_EQ(provider.shortcutInfo("Mail"), "app shortcut Mail");
}

TEST_F(ResidentCoachContextProviderTest, OwnWindowIsNotCrossApplication) {
    // Four ways to count as the own window: no observation at all, an own bundle identifier, and
    // two names with a foreign bundle identifier. Those last two are recognised by name alone, and
    // "ORVEXD" shows that letter case does not matter.
    const std::vector<std::optional<GlobalUIObservation>> own{
        std::nullopt,
        observationIn("Settings", "orvex.desktop"),
        observationIn("Orvex Pro Editor", "something.desktop"),
        observationIn("ORVEXD", "other.desktop"),
    };
    for (const auto& candidate : own) {
        observation = candidate;
        auto provider = makeProvider();
        EXPECT_FALSE(provider.isCrossApplication());
        EXPECT_EQ(provider.configurationSummary(), "app summary");
        EXPECT_EQ(provider.recentActivity(3), "app activity 3");
        // The global provider could answer this too, so the app's reply shows that it was not
        // preferred here.
        EXPECT_EQ(provider.handleLocalActionRequest("both")->answer, "app answer");
    }
}

TEST_F(ResidentCoachContextProviderTest, ManualAlwaysCarriesTheCrossApplicationGuide) {
    // No observation is set, so this is not a cross-application state, and the guide is appended
    // all the same.
    auto provider = makeProvider();
    EXPECT_EQ(provider.manualText(), "app manual\n\n--- CROSS-APP GUIDE ---\n\nglobal manual");
}

}  // namespace
}  // namespace orvex
