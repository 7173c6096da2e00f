/*
 * Checks that the simulated desktop shows alerts one at a time and hands back their answers. The
 * tests present alerts through the platform's presenter, play the user through the desktop object,
 * and drain the main loop, because callbacks run there and not inside the answering call.
 * Callbacks append to one list of strings, so the order and button of the answers can be compared
 * together. The journal gives a second record, of what appeared on screen and how it closed.
 */
#include "FakeDesktopFixture.h"

namespace orvex::fake {
namespace {

using ::testing::ElementsAre;

const AlertRequest kContinue{"Continue shortcut?",
                             "Action 'Copy' completed.",
                             {"Continue", "Stop"},
                             AlertStyle::informational};
const AlertRequest kAllow{
    "Allow external link to control Orvex?", "", {"Allow", "Deny"}, AlertStyle::warning};

class FakeAlertPresenterTest : public FakeDesktopFixture {
  protected:
    std::vector<std::string> answers;
    // Builds a callback that logs "name=index", such as "continue=1" for Stop, or "name=none" when
    // the alert closed without a button.
    std::function<void(const AlertResponse&)> record(std::string name) {
        return [this, name](const AlertResponse& response) {
            answers.push_back(name + "=" +
                              (response.buttonIndex ? std::to_string(*response.buttonIndex)
                                                    : std::string("none")));
        };
    }
};

TEST_F(FakeAlertPresenterTest, AnswerArrivesLaterOnTheLoopAndAlertsShowOneAtATime) {
    platform.alertPresenter->present(kContinue, record("continue"));
    platform.alertPresenter->present(kAllow, record("allow"));
    // Both alerts count as pending, though only the first is on screen.
    EXPECT_THAT(desktop->pendingAlerts(), ElementsAre(kContinue, kAllow));

    EXPECT_TRUE(desktop->answerAlert(1));
    EXPECT_TRUE(answers.empty()) << "answers must wait for the main loop";
    runLoop();
    EXPECT_THAT(answers, ElementsAre("continue=1"));

    EXPECT_TRUE(desktop->answerAlert(std::nullopt));
    // The last alert left the pending list when it was answered, even though its callback has not
    // run yet, so there is nothing to answer.
    EXPECT_FALSE(desktop->answerAlert(0));
    runLoop();

    EXPECT_THAT(answers, ElementsAre("continue=1", "allow=none"));
    EXPECT_THAT(
        desktop->journalLines(),
        ElementsAre("alert-shown \"Continue shortcut?\" \"Action 'Copy' completed.\" "
                    "[\"Continue\", \"Stop\"]",
                    "alert-answered \"Continue shortcut?\" button=1",
                    "alert-shown \"Allow external link to control Orvex?\" \"\" "
                    "[\"Allow\", \"Deny\"]",
                    "alert-answered \"Allow external link to control Orvex?\" button=none"));
}

TEST_F(FakeAlertPresenterTest, ATakenBackAlertClosesWithoutAButtonShownOrNot) {
    const auto shown = platform.alertPresenter->presentDismissible(kContinue, record("continue"));
    const auto waiting = platform.alertPresenter->presentDismissible(kAllow, record("allow"));
    ASSERT_TRUE(shown && waiting);

    // The waiting alert is taken back before the shown one, and the answers below follow that
    // order of dismissal.
    platform.alertPresenter->dismiss(*waiting);
    EXPECT_THAT(desktop->pendingAlerts(), ElementsAre(kContinue));
    platform.alertPresenter->dismiss(*shown);
    EXPECT_TRUE(desktop->pendingAlerts().empty());
    // Dismissing the same alert again has no effect: no second "continue=none" is logged.
    platform.alertPresenter->dismiss(*shown);
    runLoop();
    EXPECT_THAT(answers, ElementsAre("allow=none", "continue=none"));
    // Only the alert that was on screen was seen, and closed.
    const auto closed = desktop->journal().of<journal::AlertAnswered>();
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].request, kContinue);
    EXPECT_EQ(closed[0].response.buttonIndex, std::nullopt);
}

TEST_F(FakeAlertPresenterTest, QueuedAnswersAreUsedInOrderAsAlertsAppear) {
    platform.alertPresenter->present(kContinue, record("first"));
    desktop->queueAlertAnswers({0, 1});  // the waiting alert takes the first at once
    platform.alertPresenter->present(kAllow, record("second"));
    // Both queued answers are used up by now, so this alert stays pending. Its empty button list
    // turns into a single "OK".
    platform.alertPresenter->present({"Third", "", {}, AlertStyle::critical}, record("third"));
    runLoop();

    EXPECT_THAT(answers, ElementsAre("first=0", "second=1"));
    ASSERT_EQ(desktop->pendingAlerts().size(), 1u);
    EXPECT_THAT(desktop->pendingAlerts()[0].buttonTitles, ElementsAre("OK"));
}

TEST_F(FakeAlertPresenterTest, AnsweringWithAButtonTheAlertLacksIsATestMistake) {
    platform.alertPresenter->present(kContinue, record("continue"));
    // Two buttons allow indexes 0 and 1. The throw leaves the alert pending.
    EXPECT_THROW(desktop->answerAlert(2), std::out_of_range);
    EXPECT_EQ(desktop->pendingAlerts().size(), 1u);
}

}  // namespace
}  // namespace orvex::fake
