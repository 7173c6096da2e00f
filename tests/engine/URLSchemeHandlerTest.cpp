/*
 * Checks how orvex links are read, allowed and carried out. The first tests drive a
 * URLSchemeHandler alone, through callbacks that write to a list, so refusals, waiting requests
 * and token checks show as exact calls and outcome texts. The later ones join a handler to an
 * engine with a URLSchemeEventSource; there the alert's answers are queued before the link is
 * handled, and the driver runs before results are read. In both, the run token in a secret store
 * decides whether a link acts at once or has to ask first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "OXEngineFixture.h"
#include "base/SystemLog.h"
#include "engine/URLSchemeEventSource.h"
#include "links/URLSchemeHandler.h"
#include "links/URLSchemeSecurity.h"
#include "platform/fake/FakeJournal.h"
#include "platform/fake/MemorySecretStore.h"
#include "platform/unavailable/UnavailableServices.h"
#include "secrets/OrvexKeychain.h"

namespace orvex {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr const char* kToken = "0123456789ABCDEF0123456789ABCDEF";

// Replaces every "{T}" in `text` with the stored run token.
std::string withToken(std::string text) {
    // Each search starts again from the front, which comes to an end because the token itself
    // contains no "{T}". The 3 is the length of that mark.
    for (size_t at = text.find("{T}"); at != std::string::npos; at = text.find("{T}")) {
        text.replace(at, 3, kToken);
    }
    return text;
}

// A handler whose callbacks write what they were asked to a list, with the run token stored.
struct RecordingHandler {
    // Must stay above handler: members are initialised in the order they are declared, and the
    // handler is created from this store.
    std::shared_ptr<fake::MemorySecretStore> secrets = std::make_shared<fake::MemorySecretStore>();
    std::shared_ptr<URLSchemeHandler> handler = URLSchemeHandler::create(secrets);
    std::vector<std::string> calls;
    // The unanswered questions, in the order they were asked. A test answers them when it likes,
    // even after the handler is gone.
    std::vector<std::function<void(bool)>> replies;

    explicit RecordingHandler(bool canConfirm = true) {
        OrvexKeychain::save(*secrets, OrvexKeychain::Account::urlSchemeRunToken, kToken);
        // Every name and identifier but "Missing" and 404 is a shortcut.
        handler->onRunByName = [this](const std::string& name) -> std::optional<std::string> {
            // Written down before the answer is chosen, so a name that is not found still appears
            // in calls.
            calls.push_back("name:" + name);
            // The answer is the name of the shortcut that was found, and the outcome quotes that
            // name and not the link's: "Mail" gives ran "Mail Shortcut".
            return name == "Missing" ? std::nullopt : std::optional(name + " Shortcut");
        };
        handler->onRunByID = [this](EntityID id) -> std::optional<std::string> {
            calls.push_back("id:" + std::to_string(id));
            return id == 404 ? std::nullopt : std::optional("Shortcut " + std::to_string(id));
        };
        handler->onOpenEditor = [this](const std::string& url) {
            calls.push_back("editor:" + url);
        };
        handler->onStart = [this] { calls.push_back("start"); };
        handler->onStop = [this] { calls.push_back("stop"); };
        // Stopping by name tells whether there is such a shortcut, but stopping by identifier
        // returns nothing. So cancel?name=Missing is refused, while cancel?id=3 reports success
        // for any number that can be read.
        handler->onStopRunsByName = [this](const std::string& name) {
            calls.push_back("stopRuns:" + name);
            return name != "Missing";
        };
        handler->onStopRunsByID = [this](EntityID id) {
            calls.push_back("stopRuns#" + std::to_string(id));
        };
        handler->onStopAllRuns = [this] { calls.push_back("stopAllRuns"); };
        // Without this callback the handler has nobody to ask, and the test can see what then
        // becomes of a link without a valid token.
        if (canConfirm) {
            handler->onConfirmRun = [this](const std::string& description,
                                           std::function<void(bool)> reply) {
                calls.push_back("confirm:" + description);
                replies.push_back(std::move(reply));
            };
        }
    }
};

TEST(URLSchemeHandlerTest, LinkTable) {
    struct Case {
        std::string url;
        std::vector<std::string> calls;
        std::string outcome;  // what the link did; "!" in front when it did not act
    };
    const std::string startText = "start the Orvex engine (enable all hotkeys and triggers)";
    const std::string stopText = "stop the Orvex engine (disable all hotkeys and triggers)";
    const std::string waiting = "waiting for confirmation";
    const std::string ignored = "!not an orvex link";
    const Case cases[] = {
        // Runs with the token act at once; the name wins over the identifier.
        {"orvex://run?name=Mail&token={T}", {"name:Mail"}, "ran \"Mail Shortcut\""},
        {"Orvex://run?name=Mail&token={T}", {"name:Mail"}, "ran \"Mail Shortcut\""},
        {"orvex://run?token={T}&name=My%20Mail", {"name:My Mail"}, "ran \"My Mail Shortcut\""},
        {"orvex://run?name=Mail&id=3&token={T}", {"name:Mail"}, "ran \"Mail Shortcut\""},
        {"orvex://run?name=Missing&token={T}", {"name:Missing"}, "!no such shortcut \"Missing\""},
        {"orvex://run?id=42&token={T}", {"id:42"}, "ran \"Shortcut 42\""},
        {"orvex://run?id=404&token={T}", {"id:404"}, "!no such shortcut #404"},
        {"orvex://run?id=+7&token={T}", {"id:7"}, "ran \"Shortcut 7\""},
        {"orvex://run?id=4294967295&token={T}", {"id:4294967295"}, "ran \"Shortcut 4294967295\""},
        {"orvex://run?id=4294967296&token={T}", {}, "!no such shortcut #4294967296"},
        {"orvex://run?id=99999999999999999999&token={T}",
         {},
         "!no such shortcut #99999999999999999999"},
        {"orvex://run?id=-1&token={T}", {}, "!no such shortcut #-1"},
        {"orvex://run?id=7x&token={T}", {}, "!no such shortcut #7x"},
        {"orvex://run?id=&token={T}", {}, "!the link names no shortcut (add name=NAME or id=ID)"},
        {"orvex://run?token={T}", {}, "!the link names no shortcut (add name=NAME or id=ID)"},
        // Without a valid token the user is asked, with what the link wants in words.
        {"orvex://run", {"confirm:run a shortcut"}, waiting},
        {"orvex://run?name=Mail", {"confirm:run shortcut \"Mail\""}, waiting},
        {"orvex://run?name=Mail&id=3&token=", {"confirm:run shortcut \"Mail\""}, waiting},
        {"orvex://run?id=12&token=WRONG", {"confirm:run shortcut #12"}, waiting},
        {"orvex://run?name=Mail&token=0123456789abcdef0123456789abcdef",
         {"confirm:run shortcut \"Mail\""},
         waiting},
        {"orvex://run?name=Mail&token={T}0", {"confirm:run shortcut \"Mail\""}, waiting},
        {"orvex://start?token={T}", {"start"}, "started the engine"},
        {"orvex://start", {"confirm:" + startText}, waiting},
        {"orvex://stop?token={T}", {"stop"}, "stopped the engine"},
        {"orvex://stop?token=nope", {"confirm:" + stopText}, waiting},
        // Cancel links stop the runs of one shortcut, by name before identifier, or every run.
        {"orvex://cancel?name=Mail&id=3&token={T}",
         {"stopRuns:Mail"},
         "stopped the runs of \"Mail\""},
        {"orvex://cancel?name=Missing&token={T}",
         {"stopRuns:Missing"},
         "!no such shortcut \"Missing\""},
        {"orvex://cancel?id=3&token={T}", {"stopRuns#3"}, "stopped the runs of #3"},
        {"orvex://cancel?id=x3&token={T}", {}, "!no such shortcut #x3"},
        {"orvex://cancel?token={T}", {"stopAllRuns"}, "stopped every run"},
        {"orvex://cancel?name=Mail", {"confirm:stop shortcut \"Mail\""}, waiting},
        {"orvex://cancel?id=3&token=nope", {"confirm:stop shortcut #3"}, waiting},
        {"orvex://cancel", {"confirm:stop every running shortcut"}, waiting},
        // Editor links pass whole and never ask.
        {"orvex://editor?guide=create-launch-shortcut&app=Mail",
         {"editor:orvex://editor?guide=create-launch-shortcut&app=Mail"},
         "opened the editor"},
        {"Orvex://editor", {"editor:Orvex://editor"}, "opened the editor"},
        // Everything else does nothing: other capitalisations of the scheme, other schemes, other
        // hosts (compared exactly), no host, no scheme, and text that is not a link.
        {"ORVEX://run?name=Mail&token={T}", {}, ignored},
        {"oRVEX://start?token={T}", {}, ignored},
        {"orveX://editor", {}, ignored},
        {"http://run?name=Mail&token={T}", {}, ignored},
        {"orvex://Run?name=Mail&token={T}",
         {},
         "!unknown link command \"Run\" (run, cancel, start, stop, editor)"},
        {"orvex://launch?name=Mail&token={T}",
         {},
         "!unknown link command \"launch\" (run, cancel, start, stop, editor)"},
        {"orvex:run?name=Mail&token={T}",
         {},
         "!unknown link command \"\" (run, cancel, start, stop, editor)"},
        {"run?name=Mail&token={T}", {}, ignored},
        {"", {}, ignored},
        {"orvex://run?name=My Mail&token={T}", {}, ignored},
        {"orvex://run?name=%ZZ&token={T}", {}, ignored},
        {"orvex://run?name=Mail%&token={T}", {}, ignored},
    };
    for (const Case& c : cases) {
        const std::string url = withToken(c.url);
        SCOPED_TRACE(url);
        // A new handler for each row: several rows ask for the same thing, such as running "Mail",
        // and a shared handler would refuse the second while the first still waits.
        RecordingHandler recording;
        const URLOutcome outcome = recording.handler->handleURL(url);
        EXPECT_EQ(recording.calls, c.calls);
        // A link that waits names what it waits to do, as its confirmation does.
        const std::string expected =
            c.outcome == waiting ? waiting + " to " + c.calls.at(0).substr(strlen("confirm:"))
                                 : c.outcome;
        // The waiting rows have no "!", so a link that has put its question to the user already
        // counts as acted.
        EXPECT_EQ((outcome.acted ? "" : "!") + outcome.text, expected);
    }
}

TEST(URLSchemeHandlerTest, ConfirmationActsOnlyWhenAllowedAndOnlyWhileTheHandlerLives) {
    RecordingHandler recording;
    recording.handler->handleURL("orvex://run?name=Mail");
    recording.handler->handleURL("orvex://stop");
    recording.handler->handleURL("orvex://run?id=9");
    ASSERT_EQ(recording.replies.size(), 3u);
    // Answers belong to their own question, whatever happens to the others: Mail is denied and
    // leaves no call, while the stop and shortcut 9 are allowed and act in the order of the
    // answers.
    recording.replies[0](false);
    recording.replies[1](true);
    recording.replies[2](true);
    EXPECT_THAT(recording.calls,
                ElementsAre("confirm:run shortcut \"Mail\"",
                            "confirm:stop the Orvex engine (disable all hotkeys and triggers)",
                            "confirm:run shortcut #9", "stop", "id:9"));

    recording.handler->handleURL("orvex://start");
    auto reply = recording.replies.back();
    // The reply is still held by the test and must neither keep the handler working nor touch it
    // once it is gone.
    recording.handler.reset();
    // Removes the calls made so far, the question for this last link included, so that the list
    // shows only what the late reply causes.
    recording.calls.clear();
    reply(true);
    EXPECT_THAT(recording.calls, IsEmpty());
}

// A flood of links cannot pile alerts up: the same request waits once, and at most eight wait
// at a time; each refusal is logged. Once answered, a request may ask again.
TEST(URLSchemeHandlerTest, WaitingConfirmationsAreBounded) {
    std::vector<std::string> lines;
    // The sink writes to a local list, so it has to be taken away before the test ends. That is
    // done ahead of the ASSERT below, which could leave the test early.
    SystemLog::setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    RecordingHandler recording;
    for (int i = 0; i < 1000; ++i) {
        recording.handler->handleURL("orvex://run?name=Mail");
    }
    // The first link asks, and the other 999 are refused as repeats of it.
    EXPECT_EQ(recording.replies.size(), 1u);
    // All 20 requests differ, so only the limit of eight can stop them. Mail holds one place,
    // shortcuts 1 to 7 take the rest, and 8 to 20 are refused.
    for (int i = 0; i < 20; ++i) {
        recording.handler->handleURL("orvex://run?id=" + std::to_string(i + 1));
    }
    EXPECT_EQ(recording.replies.size(), URLSchemeHandler::kMaxPendingConfirmations);
    SystemLog::setSink(nullptr);
    // 999 repeats and 20 - 7 = 13 requests over the limit make 1012 lines. Links that were let
    // through to ask write nothing.
    ASSERT_EQ(lines.size(), 999u + 20u - 7u);
    EXPECT_EQ(lines.front(),
              "[URLScheme] Refused orvex:// request to run shortcut \"Mail\" — the same request "
              "already waits for confirmation");
    EXPECT_EQ(lines.back(),
              "[URLScheme] Refused orvex:// request to run shortcut #20 — too many requests wait "
              "for confirmation");

    // A refusal by the user frees the place just as consent would. The same request may then ask
    // again, and since replies keeps the answered ones, its size goes from 8 to 9.
    recording.replies[0](false);
    recording.handler->handleURL("orvex://run?name=Mail");
    EXPECT_EQ(recording.replies.size(), URLSchemeHandler::kMaxPendingConfirmations + 1);
}

TEST(URLSchemeHandlerTest, WithoutAConfirmationCallbackTheRequestIsBlockedAndLoggedSafely) {
    std::vector<std::string> lines;
    SystemLog::setSink([&lines](std::string_view line) { lines.emplace_back(line); });
    RecordingHandler recording(/*canConfirm=*/false);
    recording.handler->handleURL("orvex://run?name=Mail&token=WRONG");
    recording.handler->handleURL("orvex://start");
    // The one link with the right token: it acts although nobody can be asked, and it leaves no
    // line in the log.
    recording.handler->handleURL(withToken("orvex://stop?token={T}"));
    // A name cannot start a line of its own in the log.
    recording.handler->handleURL("orvex://run?name=x%0A%5BEngine%5D%20fake");
    SystemLog::setSink(nullptr);

    EXPECT_THAT(recording.calls, ElementsAre("stop"));
    // Three lines for three blocked links. The line break written as %0A in the last name is
    // logged as the four characters \x0A, so the text after it stays on the same line, while the
    // brackets and the space come through as they are.
    EXPECT_THAT(
        lines,
        ElementsAre(
            "[URLScheme] Blocked orvex:// request to run shortcut \"Mail\" — missing or invalid "
            "token",
            "[URLScheme] Blocked orvex:// request to start the Orvex engine (enable all hotkeys "
            "and triggers) — missing or invalid token",
            "[URLScheme] Blocked orvex:// request to run shortcut \"x\\x0A[Engine] fake\" — "
            "missing or invalid token"));
    // One of the links carried the real token, so this would catch a log line that repeats the
    // link.
    for (const std::string& line : lines) {
        EXPECT_EQ(line.find(kToken), std::string::npos);
    }
}

TEST(URLSchemeHandlerTest, RunTokenIsMadeOnceKeptAndReplacedAfterTheItemIsDeleted) {
    fake::MemorySecretStore secrets;
    const std::string first = URLSchemeSecurity::runToken(secrets);
    EXPECT_TRUE(std::regex_match(first, std::regex("[0-9A-F]{32}"))) << first;
    // The second call returns the stored token. Making a new one on each call would turn links
    // already handed out into links that have to ask.
    EXPECT_EQ(URLSchemeSecurity::runToken(secrets), first);
    EXPECT_TRUE(URLSchemeSecurity::validateRunToken(secrets, first));

    OrvexKeychain::remove(secrets, OrvexKeychain::Account::urlSchemeRunToken);
    // With nothing stored, even the token that was right a moment ago is refused, and checking it
    // does not put it back.
    EXPECT_FALSE(URLSchemeSecurity::validateRunToken(secrets, first));
    const std::string second = URLSchemeSecurity::runToken(secrets);
    // The new token must differ from the deleted one, or deleting it would not shut out the old
    // links.
    EXPECT_NE(second, first);
    EXPECT_FALSE(URLSchemeSecurity::validateRunToken(secrets, first));
    EXPECT_TRUE(URLSchemeSecurity::validateRunToken(secrets, second));

    // An empty stored token counts as none and is replaced.
    OrvexKeychain::save(secrets, OrvexKeychain::Account::urlSchemeRunToken, "");
    // Two empty strings are equal, so a plain comparison would accept this one; an empty stored
    // token has to be refused before that.
    EXPECT_FALSE(URLSchemeSecurity::validateRunToken(secrets, std::string()));
    EXPECT_EQ(URLSchemeSecurity::runToken(secrets).size(), 32u);
}

TEST(URLSchemeHandlerTest, TokenValidation) {
    fake::MemorySecretStore secrets;
    // The right text alone is not enough: before a token has been stored, nothing is valid.
    EXPECT_FALSE(URLSchemeSecurity::validateRunToken(secrets, std::string(kToken)));
    OrvexKeychain::save(secrets, OrvexKeychain::Account::urlSchemeRunToken, kToken);
    // The token has to match exactly. No token, an empty one, lower case letters, a missing first
    // character and an added space all fail.
    const std::pair<std::optional<std::string>, bool> cases[] = {
        {std::nullopt, false},
        {std::string(), false},
        {std::string(kToken), true},
        {std::string("0123456789abcdef0123456789abcdef"), false},
        {std::string(kToken).substr(1), false},
        {std::string(kToken) + " ", false},
    };
    for (const auto& [token, valid] : cases) {
        SCOPED_TRACE(token.value_or("(none)"));
        EXPECT_EQ(URLSchemeSecurity::validateRunToken(secrets, token), valid);
    }
}

// The handler wired to a real engine on the simulated desktop.
class URLSchemeEngineTest : public engine_test::OXEngineFixture {
  protected:
    // Kept by the test as well as by the event source, so links can be handed in directly and
    // their outcome read at once.
    std::shared_ptr<URLSchemeHandler> links;

    void makeLinkedEngine() {
        // The loop is not run yet, so the link source is already in place when runUntilIdle()
        // below takes the engine through its pending work.
        makeEngine(std::nullopt, /*runLoop=*/false);
        links = URLSchemeHandler::create(platform.secretStore);
        engine->addEventSource(std::make_shared<URLSchemeEventSource>(links));
        driver.runUntilIdle();
    }
    std::string token() const {
        // The result is used without a test for empty, so this may be called only while a token is
        // stored: after makeLinkedEngine(), and not between deleting the token and the next start.
        return *OrvexKeychain::load(*platform.secretStore,
                                    OrvexKeychain::Account::urlSchemeRunToken);
    }
    // Reads the whole journal, so the count covers every alert since the test began and not just
    // the latest link.
    std::vector<AlertRequest> alertsShown() const {
        std::vector<AlertRequest> requests;
        for (const auto& shown : desktop->journal().of<fake::journal::AlertShown>()) {
            requests.push_back(shown.request);
        }
        return requests;
    }
};

// A host without an editor says so and reports the link as not done, rather than claim to have
// opened one; a host with one hands it the link whole.
TEST_F(URLSchemeEngineTest, EditorLinkIsDoneOnlyWhereThereIsAnEditor) {
    makeLinkedEngine();
    // This source was given no function for opening an editor, which is the only difference from
    // the one made below.
    const URLOutcome none =
        links->handleURL("orvex://editor?guide=create-launch-shortcut&app=Mail");
    EXPECT_FALSE(none.acted);
    EXPECT_EQ(none.text,
              "there is no editor on this system to open: edit the document file "
              "(DataStore.json) and check it with \"orvex check\"");

    std::vector<std::string> opened;
    // A second handler with its own source, on the same store and the same engine.
    const auto withEditor = URLSchemeHandler::create(platform.secretStore);
    engine->addEventSource(std::make_shared<URLSchemeEventSource>(
        withEditor, [&opened](const std::string& url) { opened.push_back(url); }));
    // The engine was already running when this source was added. Stopping and starting takes it
    // through a start with the new source in place.
    engine->stop();
    engine->start();
    const URLOutcome handed = withEditor->handleURL("orvex://editor?app=Mail");
    EXPECT_TRUE(handed.acted);
    EXPECT_EQ(handed.text, "opened the editor");
    // The outcome is there at once, but the list of opened links is looked at only after the
    // queued work has run.
    driver.runUntilIdle();
    EXPECT_THAT(opened, ElementsAre("orvex://editor?app=Mail"));
}

TEST_F(URLSchemeEngineTest, LinkWithoutTokenRunsOnlyWhenTheUserAllows) {
    addShortcut("Check Mail", {addAction("mail")});
    addShortcut("Notes", {addAction("notes")});
    makeLinkedEngine();

    // An answer is the position of a button in the alert: 1 is "Deny" and 0 is "Allow". They are
    // used in order, so the first link is denied and the second allowed.
    desktop->queueAlertAnswers({1, 0});
    links->handleURL("orvex://run?name=mail");
    driver.runUntilIdle();
    EXPECT_THAT(ran, IsEmpty());
    // The shortcut added second, "Notes", is the one with identifier 2.
    links->handleURL("orvex://run?id=2");
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("notes"));

    const auto shown = alertsShown();
    ASSERT_EQ(shown.size(), 2u);
    // The question quotes the name as the link gave it, "mail", and not the name of the shortcut
    // it would find.
    EXPECT_EQ(shown[0], (AlertRequest{.messageText = "Allow external link to control Orvex?",
                                      .informativeText = "An external app or page asked Orvex to "
                                                         "run shortcut \"mail\". Allow this?",
                                      .buttonTitles = {"Allow", "Deny"},
                                      .style = AlertStyle::warning}));
    EXPECT_EQ(shown[1].informativeText,
              "An external app or page asked Orvex to run shortcut #2. Allow this?");

    // With the token nobody is asked.
    links->handleURL("orvex://run?name=mail&token=" + token());
    driver.runUntilIdle();
    // The name "mail" was enough to find "Check Mail": part of a name will do, and capitals make
    // no difference.
    EXPECT_THAT(ran, ElementsAre("notes", "mail"));
    EXPECT_EQ(alertsShown().size(), 2u);
}

TEST_F(URLSchemeEngineTest, WithNoScreenToAskOnALinkWithoutTokenIsBlockedAtOnce) {
    addShortcut("Check Mail", {addAction("mail")});
    // Has to be replaced before makeLinkedEngine(), so that the engine is made with a presenter
    // that cannot show anything.
    platform.alertPresenter = unavailableAlertPresenter("no display", loop);
    makeLinkedEngine();

    const URLOutcome outcome = links->handleURL("orvex://run?name=mail");
    driver.runUntilIdle();

    // The refusal is known when handleURL() returns. A link that waits for an answer would have
    // reported itself as acted.
    EXPECT_FALSE(outcome.acted);
    EXPECT_EQ(outcome.text, "blocked: missing or invalid token, and no alert can be shown to ask");
    EXPECT_THAT(ran, IsEmpty());
    // The token needs no question, so a system without a screen can still be driven by links that
    // carry it.
    EXPECT_TRUE(links->handleURL("orvex://run?name=mail&token=" + token()).acted);
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("mail"));
}

TEST_F(URLSchemeEngineTest, CancelLinksStopTheRunsTheyNameAndTheEngineGoesOn) {
    const EntityID mail = addShortcut("Check Mail", {addAction("mail")});
    const EntityID notes = addShortcut("Notes", {addAction("notes")});
    // With a repeatCount of 0 and a pause of one second, both runs are still going when the cancel
    // links arrive. A run that ended by itself would show up as "ended" in the list below.
    for (Shortcut& shortcut : store.shortcuts) {
        shortcut.repeatCount = 0;
        shortcut.repeatPause = 1.0f;
    }
    makeLinkedEngine();
    std::vector<std::string> ended;
    for (const EntityID id : {mail, notes}) {
        // The identifier is captured by value because it changes with the loop, the list by
        // reference because it outlives the loop.
        engine->runShortcut(id, [&ended, id](const ExecutionOutcome& outcome) {
            ended.push_back(std::to_string(id) + (outcome.stopped ? " stopped" : " ended"));
        });
    }
    driver.advance(std::chrono::seconds(2));

    links->handleURL("orvex://cancel?name=mail&token=" + token());
    driver.advance(std::chrono::seconds(2));
    // Only the named shortcut has stopped. "Notes" is not in the list, so its run goes on until
    // the next link.
    EXPECT_THAT(ended, ElementsAre(std::to_string(mail) + " stopped"));

    // With neither a name nor an identifier the link is meant for every run still going.
    links->handleURL("orvex://cancel?token=" + token());
    driver.advance(std::chrono::seconds(2));
    EXPECT_THAT(ended,
                ElementsAre(std::to_string(mail) + " stopped", std::to_string(notes) + " stopped"));
    EXPECT_TRUE(engine->isRunning());
}

TEST_F(URLSchemeEngineTest, StopAndStartLinksReachTheEngineEvenWhileItIsStopped) {
    makeLinkedEngine();
    ASSERT_TRUE(engine->isRunning());

    desktop->queueAlertAnswers({1});
    // A wrong token is treated like none: the user is asked, and the queued 1 denies it, so the
    // engine keeps running.
    links->handleURL("orvex://stop?token=WRONG");
    driver.runUntilIdle();
    EXPECT_TRUE(engine->isRunning());

    links->handleURL("orvex://stop?token=" + token());
    driver.runUntilIdle();
    EXPECT_FALSE(engine->isRunning());

    desktop->queueAlertAnswers({0});
    // The engine is stopped at this point, yet the link is still heard, its alert is shown and the
    // answer 0 starts the engine again.
    links->handleURL("orvex://start");
    driver.runUntilIdle();
    EXPECT_TRUE(engine->isRunning());
    // One alert for the stop with the wrong token and one for the start without any; the stop with
    // the right token asked nothing.
    EXPECT_EQ(alertsShown().size(), 2u);
}

TEST_F(URLSchemeEngineTest, AfterTheTokenIsDeletedTheNextStartMakesANewOneAndOldLinksAsk) {
    addShortcut("Mail", {addAction("mail")});
    makeLinkedEngine();
    // Copied before the deletion, since the store holds a different token after the restart.
    const std::string old = token();

    OrvexKeychain::remove(*platform.secretStore, OrvexKeychain::Account::urlSchemeRunToken);
    // The new token is made when the engine starts, not at the moment the old one is deleted,
    // hence the restart before token() is called again.
    engine->stop();
    engine->start();
    driver.runUntilIdle();
    // If the token had stayed the same, the link below would simply run, and the rest of the test
    // would say nothing about old links.
    ASSERT_NE(token(), old);

    // An outdated token is not refused outright: the link asks as if it had none, and the answer 1
    // denies it.
    desktop->queueAlertAnswers({1});
    links->handleURL("orvex://run?name=Mail&token=" + old);
    driver.runUntilIdle();
    EXPECT_THAT(ran, IsEmpty());
    EXPECT_EQ(alertsShown().size(), 1u);

    links->handleURL("orvex://run?name=Mail&token=" + token());
    driver.runUntilIdle();
    EXPECT_THAT(ran, ElementsAre("mail"));
}

}  // namespace
}  // namespace orvex
