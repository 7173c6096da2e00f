/*
 * Shows notifications and alerts on the simulated desktop and checks how they end the step. A
 * notification finishes by itself, so run() suits it; an alert stays open until the test answers
 * it or requests a stop, so those tests call start() and then drive the loop by hand.
 */
#include <gmock/gmock.h>

#include "platform/unavailable/UnavailableServices.h"
#include "plugins/actions/DesktopPluginTest.h"
#include "plugins/actions/MessagePlugin.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MessagePluginTest : public DesktopPluginTest {
  protected:
    MessagePlugin plugin;
};

TEST_F(MessagePluginTest, ANotificationIsPostedAndTheStepGoesOn) {
    EXPECT_EQ(run(plugin, {{"title", "Backup"}, {"message", "Done at 5"}}), PluginResult::done());
    EXPECT_THAT(journal({"notificationPosted"}),
                ElementsAre(R"(notificationPosted {"body":"Done at 5","title":"Backup"})"));
}

TEST_F(MessagePluginTest, AnAlertGivesTheTitleOfTheButtonPressed) {
    start(plugin, {{"style", "alert"},
                   {"title", "Send?"},
                   {"message", "To everyone"},
                   {"buttons", AnyCodable::Array{"Send", "Cancel"}},
                   {"level", "warning"}});
    // No result may arrive while the alert is open; run() would not do here, as it expects one by
    // its end.
    EXPECT_THAT(results, IsEmpty());
    // Ends the test if no alert is showing, since the next line reads the first entry.
    ASSERT_EQ(desktop->pendingAlerts().size(), 1u);
    EXPECT_EQ(desktop->pendingAlerts()[0].style, AlertStyle::warning);
    // Buttons are counted from 0, so 1 is "Cancel", and its title becomes the result.
    desktop->answerAlert(1);
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::success("Cancel")));
}

TEST_F(MessagePluginTest, AnAlertWithoutButtonsHasOKAndOneClosedWithoutAnswerStopsTheShortcut) {
    start(plugin, {{"style", "alert"}, {"title", "Note"}});
    desktop->answerAlert(0);
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::success("OK")));

    // start() empties the results, so the second alert is judged apart from the first.
    start(plugin, {{"style", "alert"}, {"title", "Note"}});
    // No value stands for an alert closed without a choice, which gives stop() and not a success
    // with some title.
    desktop->answerAlert(std::nullopt);
    driver.runUntilIdle();
    EXPECT_THAT(results, ElementsAre(PluginResult::stop()));
}

TEST_F(MessagePluginTest, AStopTakesTheAlertOffTheScreen) {
    start(plugin, {{"style", "alert"}, {"title", "Waiting"}});
    stop->requestStop();
    driver.runUntilIdle();
    // A requested stop ends the step with done(), unlike an alert closed without an answer.
    EXPECT_THAT(results, ElementsAre(PluginResult::done()));
    EXPECT_THAT(desktop->pendingAlerts(), IsEmpty());
}

TEST_F(MessagePluginTest, FailuresNameTheParameterOrTheMissingService) {
    // The second case gives no style and so falls under notification, which takes no buttons.
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"title\" is missing"},
        {{{"title", "A"}, {"buttons", AnyCodable::Array{"Yes"}}},
         "The parameter \"buttons\" is only for the style \"alert\""},
        {{{"style", "alert"}, {"title", "A"}, {"buttons", AnyCodable::Array{""}}},
         "The parameter \"buttons\" has an empty title"},
        {{{"style", "popup"}, {"title", "A"}},
         "The parameter \"style\" must be one of notification, alert, not \"popup\""},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(plugin, params), PluginResult::failure(message));
    }
    auto withoutNotifications = std::make_shared<Platform>(*platform);
    withoutNotifications->notifier = unavailableNotifier("no notification server");
    platform = withoutNotifications;
    EXPECT_EQ(run(plugin, {{"title", "A"}}), PluginResult::failure("no notification server"));
    EXPECT_THAT(desktop->pendingAlerts(), IsEmpty());
}

}  // namespace
}  // namespace orvex
