/*
 * Evaluates conditions through the plugin and compares the answer with the expected true, false,
 * stop or failure. What a condition looks at comes from the previous result, from a fake desktop
 * that supplies the clipboard and the front application, from a temporary folder, or from a manual
 * clock set to a chosen local time. A test arranges that state first and then runs its table of
 * parameters against it. The plugin answers while it starts, so the loop is not turned in these
 * tests.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "base/LoopDriver.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/actions/ConditionalPlugin.h"
#include "support/PluginResultPrinting.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

class ConditionalPluginTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    std::shared_ptr<fake::FakeDesktop> desktop = fake::FakeDesktop::create(loop);
    // This is built before a test touches the desktop, yet the cases see text copied and
    // applications launched later. It has to reach the live fake and not a snapshot of it.
    std::shared_ptr<const Platform> platform = std::make_shared<Platform>(desktop->platform());
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    ConditionalPlugin plugin;
    testing::TemporaryHome home;

    PluginResult run(const Parameters& params, const std::string& previousResult = "") {
        // The callback writes to this local by reference, which is valid only because the answer
        // comes before start() returns. A plugin that answered later would fail the check below
        // and then write to a dead variable.
        std::optional<PluginResult> result;
        plugin.start(params,
                     ActionContext{.previousResult = previousResult,
                                   .platform = platform,
                                   .loop = &loop,
                                   .stop = stop},
                     [&](PluginResult answer) { result = std::move(answer); });
        EXPECT_TRUE(result.has_value());
        return result.value_or(PluginResult::failure("no answer"));
    }

    // Sets the wall clock to today's `hour`:`minute` in the machine's time zone.
    void setLocalTime(int hour, int minute) {
        // The date comes from the real clock and only the time of day is replaced, so the plugin
        // reads exactly the wanted hour and minute in whatever zone the machine uses.
        std::time_t now = std::time(nullptr);
        std::tm local{};
        ::localtime_r(&now, &local);
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = 0;
        // A negative value lets mktime work out whether daylight saving applies at the new time.
        // The flag from localtime_r describes the present moment and could shift the result by an
        // hour on a changeover day.
        local.tm_isdst = -1;
        clock.setWallTime(std::chrono::system_clock::from_time_t(std::mktime(&local)));
    }
};

TEST_F(ConditionalPluginTest, TextTestsOnThePreviousResultAndTheClipboard) {
    desktop->copyText("Invoice 2024-113 from ACME");
    struct Case {
        Parameters params;
        std::string previousResult;
        bool expected;
    };
    // Without a subject or test, the previous result is compared for equality, with case
    // respected. Ignoring case needs full folding and not a letter-by-letter change, since
    // "STRASSE" must equal "Straße". A match may lie anywhere unless the expression is anchored:
    // "\\d{4}-\\d+" finds "2024-113" inside the clipboard text. In the last case the previous
    // result equals the value, but the clipboard is the subject and is longer, so the answer is
    // false.
    const Case cases[] = {
        {{{"value", "done"}}, "done", true},
        {{{"value", "Done"}}, "done", false},
        {{{"value", "DONE"}, {"caseSensitive", false}}, "done", true},
        {{{"value", "STRASSE"}, {"caseSensitive", false}}, "Straße", true},
        {{{"test", "contains"}, {"value", "err"}}, "an error", true},
        {{{"test", "beginsWith"}, {"value", "an"}}, "an error", true},
        {{{"test", "endsWith"}, {"value", "an"}}, "an error", false},
        {{{"test", "isEmpty"}}, "", true},
        {{{"test", "isEmpty"}, {"negate", true}}, "", false},
        {{{"test", "matches"}, {"value", "^\\d+$"}}, "12345", true},
        {{{"test", "matches"}, {"value", "^\\d+$"}}, "12a45", false},
        {{{"subject", "clipboard"}, {"test", "matches"}, {"value", "\\d{4}-\\d+"}}, "", true},
        {{{"subject", "clipboard"},
          {"test", "contains"},
          {"value", "acme"},
          {"caseSensitive", false}},
         "",
         true},
        {{{"subject", "clipboard"}, {"value", "Invoice"}}, "Invoice", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.params, c.previousResult), PluginResult::condition(c.expected))
            << c.previousResult;
    }
}

TEST_F(ConditionalPluginTest, TheFrontApplicationFilesAndTheTimeOfDay) {
    desktop->launchApplication({.name = "Text Editor",
                                .bundleIdentifier = "org.gnome.TextEditor",
                                .path = "/usr/bin/gnome-text-editor"});
    const std::string file = (home / "present.txt").string();
    std::ofstream(file) << "x";
    // The seconds are set to zero, which puts the clock right on the border that the "after" cases
    // test.
    setLocalTime(10, 30);
    struct Case {
        Parameters params;
        bool expected;
    };
    // The front application matches by name, bundle identifier or path, and the name matches
    // without regard to case. "after" includes the given moment: at 10:30:00 it holds for "10:30"
    // but not for "10:30:01".
    const Case cases[] = {
        {{{"subject", "frontApplication"}, {"value", "text editor"}}, true},
        {{{"subject", "frontApplication"}, {"value", "org.gnome.TextEditor"}}, true},
        {{{"subject", "frontApplication"}, {"value", "/usr/bin/gnome-text-editor"}}, true},
        {{{"subject", "frontApplication"}, {"value", "Terminal"}}, false},
        {{{"subject", "frontApplication"}, {"value", "Terminal"}, {"negate", true}}, true},
        {{{"subject", "fileExists"}, {"path", file}}, true},
        {{{"subject", "fileExists"}, {"path", file + ".missing"}}, false},
        {{{"subject", "time"}, {"test", "after"}, {"time", "10:30"}}, true},
        {{{"subject", "time"}, {"test", "after"}, {"time", "10:30:01"}}, false},
        {{{"subject", "time"}, {"test", "before"}, {"time", "11:00"}}, true},
        {{{"subject", "time"}, {"test", "between"}, {"time", "09:00"}, {"endTime", "17:00"}}, true},
        {{{"subject", "time"}, {"test", "between"}, {"time", "22:00"}, {"endTime", "06:00"}},
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.params), PluginResult::condition(c.expected));
    }
    // A range whose end is earlier than its start runs past midnight. 23:15 lies within 22:00 to
    // 06:00, while 10:30 in the loop above did not.
    setLocalTime(23, 15);
    EXPECT_EQ(
        run({{"subject", "time"}, {"test", "between"}, {"time", "22:00"}, {"endTime", "06:00"}}),
        PluginResult::condition(true));
}

TEST_F(ConditionalPluginTest, AFalseAnswerCanStopTheShortcutAndBadParametersFail) {
    // whenFalse changes only the false answer; when the test holds, as in the next line, the
    // result is an ordinary condition.
    EXPECT_EQ(run({{"value", "yes"}, {"whenFalse", "stop"}}, "no"), PluginResult::stop());
    EXPECT_EQ(run({{"value", "yes"}, {"whenFalse", "stop"}}, "yes"), PluginResult::condition(true));
    // The cases with an unknown subject, test or whenFalse give no value either, yet the message
    // names the unknown choice. endTime is asked for when the test is "between". The offset for
    // "([" is 2, the end of the two-character expression, where the open class is still unclosed.
    const std::pair<Parameters, std::string> cases[] = {
        {{{"subject", "weather"}},
         "The parameter \"subject\" must be one of: previousResult, clipboard, "
         "frontApplication, "
         "fileExists, time"},
        {{{"test", "sounds like"}},
         "The parameter \"test\" must be one of: equals, contains, beginsWith, endsWith, "
         "matches, "
         "isEmpty"},
        {{{"subject", "time"}, {"time", "25:00"}},
         "The parameter \"time\" must be a time of day as HH:mm or HH:mm:ss"},
        {{{"subject", "time"}, {"test", "between"}, {"time", "09:00"}},
         "The parameter \"endTime\" is missing"},
        {{{"subject", "fileExists"}, {"path", "relative.txt"}},
         "The parameter \"path\" must be an absolute path or start with \"~\""},
        {{{"subject", "frontApplication"}}, "The parameter \"value\" is missing"},
        {{{"test", "matches"}, {"value", "(["}},
         "The expression does not compile at offset 2: missing terminating ] for character "
         "class"},
        {{{"whenFalse", "cry"}}, "The parameter \"whenFalse\" must be one of: skipNext, stop"},
    };
    for (const auto& [params, message] : cases) {
        EXPECT_EQ(run(params, "text"), PluginResult::failure(message));
    }
}

}  // namespace
}  // namespace orvex
