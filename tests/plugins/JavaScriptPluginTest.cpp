/*
 * Runs scripts through the JavaScript plugin, which hands them to a separate helper program, and
 * checks the text or failure that comes back. Starting and waiting are separate steps in the
 * fixture, so that a test can advance the manual clock or request a stop while a script is
 * running. The helper's output reaches the plugin through descriptors watched by the loop, which
 * means no result arrives unless the loop is polled. Real time bounds only the wait; the plugin's
 * own timeout follows the manual clock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/LoopDriver.h"
#include "plugins/actions/JavaScriptPlugin.h"
#include "support/PluginResultPrinting.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

class JavaScriptPluginTest : public ::testing::Test {
  protected:
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    // The macro supplies the path of the helper program and has to be defined when this is
    // compiled.
    JavaScriptPlugin plugin{ORVEX_JAVASCRIPT_RUNNER};
    std::vector<PluginResult> results;

    void start(const Parameters& params, const std::string& previousResult = "") {
        results.clear();
        plugin.start(params,
                     ActionContext{.previousResult = previousResult, .loop = &loop, .stop = stop},
                     [this](PluginResult result) { results.push_back(std::move(result)); });
    }
    // Feeds the loop the helper's events without moving its clock; the bound is real time and
    // only matters when the helper never ends.
    PluginResult waitForResult() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (results.empty() && std::chrono::steady_clock::now() < deadline) {
            // Waits up to 5 ms for the helper, then runs whatever that made ready, and repeats
            // until the callback has stored a result.
            loop.pollDescriptors(std::chrono::milliseconds(5));
            driver.runUntilIdle();
        }
        return results.empty() ? PluginResult::failure("never completed") : results.front();
    }
    PluginResult run(const Parameters& params, const std::string& previousResult = "") {
        start(params, previousResult);
        return waitForResult();
    }
};

TEST_F(JavaScriptPluginTest, TheLastValueOfTheScriptIsTheResult) {
    struct Case {
        Parameters params;
        std::string previousResult;
        PluginResult expected;
    };
    // The script sees the previous result as "input" unless an input parameter replaces it.
    // Numbers become text, objects become compact JSON, and both undefined and null become an
    // empty text. The parentheses around the object are needed, since a leading brace would start
    // a block. The typeof case shows that require, print and alert are not defined for scripts.
    const Case cases[] = {
        {{{"script", "input.toUpperCase()"}}, "straße", PluginResult::success("STRASSE")},
        {{{"script", "input.split(',').length"}, {"input", "a,b,c"}},
         "ignored",
         PluginResult::success("3")},
        {{{"script", "({list: [1, 'x'], ok: true})"}},
         "",
         PluginResult::success(R"({"list":[1,"x"],"ok":true})")},
        {{{"script", "var nothing; nothing"}}, "", PluginResult::success("")},
        {{{"script", "null"}}, "", PluginResult::success("")},
        {{{"script", "[typeof require, typeof print, typeof alert].join()"}},
         "",
         PluginResult::success("undefined,undefined,undefined")},
        {{{"script", "throw new Error('no luck')"}},
         "",
         PluginResult::failure("The script failed: Error: no luck")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(run(c.params, c.previousResult), c.expected)
            << *c.params.at("script").stringValue();
    }
    const PluginResult syntax = run({{"script", "1 +"}});
    ASSERT_TRUE(syntax.is<PluginResult::Failure>());
    // Only the start of the message is compared, so the engine's own wording of the syntax error
    // may vary.
    EXPECT_THAT(syntax.as<PluginResult::Failure>()->message,
                HasSubstr("The script failed: SyntaxError"));
}

TEST_F(JavaScriptPluginTest, MemoryAndTimeAreBounded) {
    EXPECT_EQ(
        run({{"script",
              "var a = []; while (true) { a.push(new Array(100000).join('x') + a.length); }"},
             {"memoryLimitMB", 1}}),
        PluginResult::failure("The script failed: The script used more than its memory limit"));

    start({{"script", "while (true) {}"}, {"timeout", 1}});
    // The timeout is counted on the manual clock, so the script must be started first and the
    // clock moved by hand; waitForResult() would not move it.
    driver.advance(std::chrono::seconds(1));
    EXPECT_EQ(waitForResult(), PluginResult::failure("The script did not finish within 1 second"));

    start({{"script", "while (true) {}"}});
    // No time passes on the loop's clock here, so the endless script can end only through the
    // stop, which is reported as a stop and not as a failure.
    stop->requestStop();
    EXPECT_EQ(waitForResult(), PluginResult::stop());
}

TEST_F(JavaScriptPluginTest, ParametersAndAMissingEngineFailClearly) {
    EXPECT_EQ(run({}), PluginResult::failure("The parameter \"script\" is missing"));
    // Zero is out of range and does not mean "no limit".
    EXPECT_EQ(run({{"script", "1"}, {"memoryLimitMB", 0}}),
              PluginResult::failure("The parameter \"memoryLimitMB\" must be between 1 and 4096"));
    // The failure is expected while start() runs, so the loop is not turned before the result is
    // compared.
    JavaScriptPlugin missing("/nonexistent/orvex-javascript");
    std::optional<PluginResult> result;
    missing.start({{"script", "1"}}, ActionContext{.loop = &loop, .stop = stop},
                  [&](PluginResult answer) { result = std::move(answer); });
    EXPECT_EQ(result,
              PluginResult::failure("The script engine \"/nonexistent/orvex-javascript\" could "
                                    "not start: No such file or directory"));
}

}  // namespace
}  // namespace orvex
