/*
 * Checks that alerts are shown, answered and withdrawn on a real X display. GTK runs on the loop
 * thread, so the tests look at windows by way of its sync(), while the answers come in as the test
 * runs the main loop. The fixture's tests answer with keys and clicks sent through xdotool. The
 * last two tests use a bare X server instead, which appears late or dies while an alert is up.
 */
#include <gtest/gtest.h>

#include "DisplayToCome.h"
#include "OnScreenButtons.h"
#include "base/RunLoop.h"
#include "platform/linux/glib/GlibLoopThread.h"
#include "platform/linux/gtk/GtkAlertPresenter.h"
#include "support/DesktopSession.h"
#include "support/LoopWait.h"

namespace orvex {
namespace {

using testing::DesktopSession;
using testing::runLoopUntil;

// An origin of (100, 40) with a size of 60 by 20 gives (130, 50).
Point centre(const Rect& rect) {
    return {rect.origin.x + rect.size.width / 2, rect.origin.y + rect.size.height / 2};
}

class GtkAlertPresenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (const auto missing = DesktopSession::missingTool(true)) {
            GTEST_SKIP() << *missing;
        }
        session = std::make_unique<DesktopSession>(true);
        presenter = std::make_shared<GtkAlertPresenter>(loop, loopThread);
    }

    // Runs the main loop until the alert is on screen with the keyboard focus, and says where
    // its button is.
    std::optional<Rect> waitForButton(const std::string& message, const std::string& label) {
        std::optional<Rect> where;
        // The outcome of the wait is not checked here: if it gives up, where is still empty and
        // the caller's assertion fails.
        runLoopUntil(loop, [&] {
            where = loopThread->sync([&]() -> std::optional<Rect> {
                // A button that is drawn is not enough, because press() sends its key to whichever
                // window has the focus. A key sent before the alert is active would be lost to it.
                return testing::windowIsActive(message) ? testing::buttonOnScreen(message, label)
                                                        : std::nullopt;
            });
            return where.has_value();
        });
        return where;
    }

    void click(Point point) {
        // The casts drop fractions of a pixel, which does not matter for a point in the middle of
        // a button.
        session->run("xdotool mousemove " + std::to_string(static_cast<int>(point.x)) + " " +
                     std::to_string(static_cast<int>(point.y)) + " click 1");
    }

    // Through XTest to the focused window, as a user's key would arrive.
    void press(const std::string& key) { session->run("xdotool key " + key); }

    // Destruction runs from the bottom up: the presenter is released before the loop thread and
    // the main loop it was given, and the session with its display goes last.
    std::unique_ptr<DesktopSession> session;
    RunLoop loop;
    std::shared_ptr<GlibLoopThread> loopThread = std::make_shared<GlibLoopThread>();
    std::shared_ptr<GtkAlertPresenter> presenter;
};

TEST_F(GtkAlertPresenterTest, ReturnAnswersTheDefaultButtonAndAClickTheButtonClicked) {
    const struct {
        const char* key;  // nothing: click the button instead
        const char* click;
        // An index into the button list below: Return gives 0 for "Allow Once", the click 1 for
        // "Always Allow" and Escape 2 for "Deny".
        std::optional<size_t> expected;
    } cases[] = {
        {"Return", nullptr, 0},
        {nullptr, "Always Allow", 1},
        {"Escape", nullptr, 2},  // the refusal, last
    };
    for (const auto& c : cases) {
        // Windows are looked up by their message, so each case has its own; an alert of the
        // previous case that is still closing cannot be mistaken for this one.
        const std::string message = std::string("Allow MCP tool ") + (c.key ? c.key : c.click);
        std::optional<AlertResponse> answer;
        presenter->present({message,
                            "An agent wants to run this tool.",
                            {"Allow Once", "Always Allow", "Deny"},
                            AlertStyle::warning},
                           [&](const AlertResponse& response) { answer = response; });
        // present() must return without having answered; the answer comes only once the main loop
        // runs.
        EXPECT_FALSE(answer);
        // For the keys any button would do, since finding it only shows that the alert is up and
        // has the focus.
        const std::optional<Rect> button = waitForButton(message, c.click ? c.click : "Deny");
        ASSERT_TRUE(button) << message;
        if (c.key) {
            press(c.key);
        } else {
            click(centre(*button));
        }
        // The callback writes to a local of this iteration, so the answer is awaited before the
        // next case starts.
        ASSERT_TRUE(runLoopUntil(loop, [&] { return answer.has_value(); })) << message;
        EXPECT_EQ(answer->buttonIndex, c.expected) << message;
    }
}

TEST_F(GtkAlertPresenterTest, AlertsComeOneAtATimeAndAWaitingOrShownOneCanBeTakenBack) {
    std::vector<std::pair<std::string, AlertResponse>> answers;
    auto record = [&](std::string name) {
        // The name is copied into the callback, which outlives this call, while the list is shared
        // by reference so that it shows the order of the answers across all alerts.
        return [&answers, name](const AlertResponse& response) {
            answers.emplace_back(name, response);
        };
    };
    presenter->present({"First question", "", {"Allow", "Deny"}}, record("first"));
    const auto second =
        presenter->presentDismissible({"Second question", "", {"Yes", "No"}}, record("second"));
    const auto third =
        presenter->presentDismissible({"Third question", "", {"OK"}}, record("third"));
    ASSERT_TRUE(second && third);
    ASSERT_TRUE(waitForButton("First question", "Allow"));
    // The first alert is on screen and unanswered, so the second must not have a window yet.
    EXPECT_FALSE(loopThread->sync([] { return testing::windowOrigin("Second question"); }));

    presenter->dismiss(*third);  // still waiting: it never shows
    click(centre(*waitForButton("First question", "Deny")));
    ASSERT_TRUE(waitForButton("Second question", "Yes"));
    presenter->dismiss(*second);
    // The order follows the events: the third is withdrawn while waiting, then the first is
    // denied, then the second is withdrawn from the screen. A withdrawn alert is answered with an
    // empty response that names no button, whereas the first carries 1, the index of "Deny".
    ASSERT_TRUE(runLoopUntil(loop, [&] { return answers.size() == 3; }));
    EXPECT_EQ(answers[0], std::make_pair(std::string("third"), AlertResponse{}));
    EXPECT_EQ(answers[1], std::make_pair(std::string("first"), AlertResponse{1}));
    EXPECT_EQ(answers[2], std::make_pair(std::string("second"), AlertResponse{}));
    // The answer may arrive before the window is gone, so its disappearance is waited for.
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        return !loopThread->sync([] { return testing::windowOrigin("Second question"); });
    }));
}

// GTK comes up on the first alert after the X server does, however many came before it: orvexd
// may well start before the session's display.
TEST(GtkAlertPresenterStartTest, AnAlertOnceTheXServerIsUpIsShownAfterOnesThatCouldNotBe) {
    if (!testing::XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    // Declared first so that DISPLAY is set before GTK looks at it, and so that the server
    // outlives the loop thread.
    testing::DisplayToCome display;
    RunLoop loop;
    auto loopThread = std::make_shared<GlibLoopThread>();
    auto presenter = std::make_shared<GtkAlertPresenter>(loop, loopThread);
    std::vector<std::string> answered;
    const auto record = [&answered](std::string name) {
        return [&answered, name](const AlertResponse&) { answered.push_back(name); };
    };
    presenter->present({"Too early", "", {"OK"}}, record("first"));
    presenter->present({"Still too early", "", {"OK"}}, record("second"));
    // Alerts that cannot be shown are still answered, so no caller waits for ever. Waiting for
    // both also makes sure that the attempts without a server are over before one starts.
    ASSERT_TRUE(runLoopUntil(loop, [&] { return answered.size() == 2; }));

    display.start();
    const auto shown = presenter->presentDismissible({"In time", "", {"OK"}}, record("third"));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        return loopThread->sync([] { return testing::buttonOnScreen("In time", "OK"); })
            .has_value();
    }));
    // Being shown is not an answer: the count stays at 2 until the dismissal below adds the third.
    EXPECT_EQ(answered.size(), 2u);
    presenter->dismiss(*shown);
    EXPECT_TRUE(runLoopUntil(loop, [&] { return answered.size() == 3; }));
}

// An alert on screen when its X server goes away goes with it, and the process does not: the
// alert is answered as one nobody saw (its cancel button), and the next one shows on the next
// server on the display.
TEST(GtkAlertPresenterStartTest, AnAlertLostWithItsXServerIsAnsweredUnseenAndTheNextIsShown) {
    if (!testing::XvfbServer::isInstalled()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    testing::DisplayToCome display;
    display.start();
    RunLoop loop;
    auto loopThread = std::make_shared<GlibLoopThread>();
    auto presenter = std::make_shared<GtkAlertPresenter>(loop, loopThread);
    std::vector<std::optional<size_t>> answers;
    const auto record = [&answers](const AlertResponse& response) {
        answers.push_back(response.buttonIndex);
    };
    presenter->present({"Leave the meeting?", "", {"Leave", "Cancel"}}, record);
    // The alert must really be on screen before the server is killed; otherwise this would be the
    // case of an alert that could never be shown.
    ASSERT_TRUE(runLoopUntil(loop, [&] {
        return loopThread
            ->sync([] { return testing::buttonOnScreen("Leave the meeting?", "Leave"); })
            .has_value();
    }));

    display.kill();
    ASSERT_TRUE(runLoopUntil(loop, [&] { return !answers.empty(); }));
    // One answer with index 1, which is "Cancel". This differs from a dismissed alert, whose
    // response names no button.
    EXPECT_EQ(answers, (std::vector<std::optional<size_t>>{1}));

    // The new server takes the same display number, and the same presenter and loop thread have to
    // find it.
    display.start();
    const auto shown = presenter->presentDismissible({"Back again", "", {"OK"}}, record);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(runLoopUntil(loop, [&] {
        return loopThread->sync([] { return testing::buttonOnScreen("Back again", "OK"); })
            .has_value();
    }));
    presenter->dismiss(*shown);
    // The second answer comes from the dismissal, so the lost alert was answered only once.
    EXPECT_TRUE(runLoopUntil(loop, [&] { return answers.size() == 2; }));
}

}  // namespace
}  // namespace orvex
