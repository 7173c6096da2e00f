/*
 * Runs real /bin/sh commands through ShellCommandPlugin and compares the result each step hands
 * back. Two kinds of time meet here: the child processes and their pipes live in real time, while
 * the step's limits follow a manual clock that stands still until a test or helper moves it.
 * start() begins a step whose callback appends to `results`. A test then lets runToEnd() drive the
 * loop and the clock together, or waits with pollUntil() while the clock rests and advances it by
 * exact amounts. A second step in the same test needs `results` cleared first.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "base/LoopDriver.h"
#include "base/ProcessSupport.h"
#include "plugins/actions/ShellCommandPlugin.h"
#include "support/PluginResultPrinting.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ShellCommandPluginTest : public ::testing::Test {
  protected:
    // The order of these members matters: the loop is built from the clock, and the driver and the
    // stop signal from the loop, so each is made after what it uses and destroyed before it.
    ManualClock clock;
    RunLoop loop{clock};
    LoopDriver driver{loop, clock};
    std::shared_ptr<StopSignal> stop = StopSignal::create(loop);
    ShellCommandPlugin plugin;
    testing::TemporaryHome home;
    // Filled by the callbacks. An empty vector means the step is still running, and a second entry
    // for one step would mean that it completed twice.
    std::vector<PluginResult> results;

    // Takes the parameters by value because the interpreter is added to them here, which spares
    // each test from naming a shell.
    void start(Parameters params, std::string previousResult = {}) {
        params.emplace("interpreter", "/bin/sh");
        // The callback may run inside this call, as it does for rejected parameters, or in a later
        // turn of the loop.
        plugin.start(
            params,
            ActionContext{.previousResult = std::move(previousResult), .loop = &loop, .stop = stop},
            [this](PluginResult result) { results.push_back(std::move(result)); });
    }

    // Feeds the loop the kernel's events until the step has completed, moving the manual clock
    // a little each turn so that short waits of the loop (the drain after an exit) come due;
    // the real-time bound only matters when the step never ends.
    PluginResult runToEnd() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (results.empty() && std::chrono::steady_clock::now() < deadline) {
            // The poll is given 5 ms while the manual clock gains 10 ms, so loop time is no
            // measure of real time in this helper. Tests of exact limits use pollUntil() and
            // advance the clock themselves.
            loop.pollDescriptors(std::chrono::milliseconds(5));
            driver.advance(std::chrono::milliseconds(10));
        }
        // An EXPECT, since the ASSERT macros cannot be used in a function that returns a value.
        // The substitute failure below keeps front() from being called on an empty vector.
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? PluginResult::failure("never completed") : results.front();
    }

    // Runs the loop without moving its clock until `done` or the real-time bound.
    bool pollUntil(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            loop.pollDescriptors(std::chrono::milliseconds(5));
            driver.runUntilIdle();
        }
        // Asked once more, so that a condition that came true in the last turn before the deadline
        // still counts. `done` must therefore bear being called repeatedly.
        return done();
    }

    // The shell creates the file before echo writes to it, so a reader can find it missing or
    // still empty. Both make the extraction fail and give nullopt, which callers take as "poll
    // again".
    static std::optional<pid_t> readPid(const std::filesystem::path& file) {
        std::ifstream in(file);
        pid_t pid = 0;
        if (in >> pid && pid > 0) {
            return pid;
        }
        return std::nullopt;
    }

    // True once `pid` has ended (gone, or a zombie waiting for its new parent).
    static bool hasEnded(pid_t pid) {
        // A signalled process needs a moment to end, so its state is read repeatedly for up to 5
        // real seconds. False means it was still there at the deadline.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            const auto state = ProcessSupport::processStateLetter(pid);
            if (!state || *state == 'Z') {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

TEST_F(ShellCommandPluginTest, CommandsGiveTheirOutputOrTheirFailure) {
    const std::string folder = home.root().string();
    struct Case {
        Parameters params;
        std::string previousResult;
        PluginResult expected;
    };
    // The final newline is dropped: "two\nlines\n" becomes "two\nlines". An explicit input wins
    // over the previous result, and with inputFromPreviousResult false cat reads nothing. The
    // octal byte 377 is 0xFF, which is not valid UTF-8, so it turns into U+FFFD, the bytes EF BF
    // BD. A failure quotes the error output and leaves out "partial" from the standard output.
    // Death by signal 9 is reported as 128 + 9 = 137.
    const Case cases[] = {
        {{{"command", "printf hello"}}, "", PluginResult::success("hello")},
        {{{"command", "echo two; echo lines"}}, "", PluginResult::success("two\nlines")},
        {{{"command", "tr a-z A-Z"}, {"input", "from the parameter"}},
         "ignored",
         PluginResult::success("FROM THE PARAMETER")},
        {{{"command", "cat"}}, "the step before", PluginResult::success("the step before")},
        {{{"command", "cat"}, {"inputFromPreviousResult", false}},
         "the step before",
         PluginResult::success("")},
        {{{"command", "pwd"}, {"workingDirectory", folder}}, "", PluginResult::success(folder)},
        {{{"command", "echo \"$0\""}, {"scriptFlag", "-c"}}, "", PluginResult::success("/bin/sh")},
        {{{"command", "printf '\\377ok'"}}, "", PluginResult::success("\xEF\xBF\xBDok")},
        {{{"command", "echo partial; echo 'no such thing' >&2; exit 3"}},
         "",
         PluginResult::failure("The command exited with status 3: no such thing")},
        {{{"command", "exit 1"}}, "", PluginResult::failure("The command exited with status 1")},
        {{{"command", "kill -9 $$"}},
         "",
         PluginResult::failure("The command exited with status 137")},
    };
    for (const Case& c : cases) {
        // Without this runToEnd() would find the previous case's result and return at once.
        results.clear();
        start(c.params, c.previousResult);
        EXPECT_EQ(runToEnd(), c.expected) << c.params.at("command").stringValue();
    }
}

// Each failure must already be in `results` when start() returns, as the loop is not run at all
// here. The last check shows that a rejected step leaves no timer behind.
TEST_F(ShellCommandPluginTest, ParametersAreCheckedBeforeAnythingRuns) {
    const std::pair<Parameters, std::string> cases[] = {
        {{}, "The parameter \"command\" is missing"},
        {{{"command", ""}}, "The parameter \"command\" is empty"},
        {{{"command", 5}}, "The parameter \"command\" must be text"},
        {{{"command", "true"}, {"timeout", "ten"}}, "The parameter \"timeout\" must be a number"},
        {{{"command", "true"}, {"timeout", 0}},
         "The parameter \"timeout\" must be between 0.001 and 86400"},
        {{{"command", "true"}, {"inputFromPreviousResult", "yes"}},
         "The parameter \"inputFromPreviousResult\" must be true or false"},
        {{{"command", "true"}, {"workingDirectory", (home / "missing").string()}},
         "The parameter \"workingDirectory\" names no folder: " + (home / "missing").string()},
    };
    for (const auto& [params, message] : cases) {
        results.clear();
        start(params);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_EQ(results.front(), PluginResult::failure(message));
    }
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ShellCommandPluginTest, AnInterpreterThatCannotStartIsNamed) {
    // Calls the plugin directly because start() supplies /bin/sh. The failure is expected before
    // the call returns, with the system's own text for a missing file.
    plugin.start({{"command", "true"}, {"interpreter", (home / "no-shell").string()}},
                 ActionContext{.loop = &loop, .stop = stop},
                 [this](PluginResult result) { results.push_back(std::move(result)); });
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results.front(),
              PluginResult::failure("The interpreter \"" + (home / "no-shell").string() +
                                    "\" could not start: No such file or directory"));
}

TEST_F(ShellCommandPluginTest, TheTimeLimitOnTheLoopsClockEndsTheWholeProcessGroup) {
    const auto pidFile = home / "background.pid";
    // The shell starts a background sleep, writes that job's identifier ($!) to the file and stays
    // busy itself, so two processes of the group are alive when the limit comes.
    start(
        {{"command", "sleep 30 & echo $! > '" + pidFile.string() + "'; sleep 30"}, {"timeout", 2}});
    // The clock must not move before the file is readable, or the limit could end the shell before
    // the background job is known.
    ASSERT_TRUE(pollUntil([&] { return readPid(pidFile).has_value(); }));
    const pid_t background = *readPid(pidFile);

    // The limit is 2 seconds: at 1999 ms the step must still run, and one more millisecond reaches
    // 2000. The short real poll gives an early end the chance to show.
    driver.advance(std::chrono::milliseconds(1999));
    loop.pollDescriptors(std::chrono::milliseconds(20));
    driver.runUntilIdle();
    EXPECT_TRUE(results.empty());

    driver.advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(pollUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.front(),
              PluginResult::failure("The command did not finish within 2 seconds and was ended"));
    // The background job is not the shell itself, so its end shows that the whole group was
    // reached. Its 30-second sleep cannot have run out within this wait.
    EXPECT_TRUE(hasEnded(background));
    EXPECT_EQ(loop.activeTimerCount(), 0u);
}

TEST_F(ShellCommandPluginTest, AProgramThatIgnoresTheRequestToEndIsKilledAfterTheGrace) {
    const auto pidFile = home / "stubborn.pid";
    // The trap is set before the identifier is written, so once the file is readable the shell is
    // sure to ignore TERM. The sleeps it starts inherit that.
    start({{"command",
            "trap '' TERM; echo $$ > '" + pidFile.string() + "'; while :; do sleep 0.05; done"},
           {"timeout", 1}});
    ASSERT_TRUE(pollUntil([&] { return readPid(pidFile).has_value(); }));
    driver.advance(std::chrono::seconds(1));
    loop.pollDescriptors(std::chrono::milliseconds(100));
    driver.runUntilIdle();
    // The limit has passed, but the shell survives the first request, so no result may be reported
    // yet. The grace also runs on the manual clock, and 2 more seconds bring it due.
    EXPECT_TRUE(results.empty());
    driver.advance(std::chrono::seconds(2));
    ASSERT_TRUE(pollUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.front(),
              PluginResult::failure("The command did not finish within 1 second and was ended"));
}

TEST_F(ShellCommandPluginTest, AStopOfTheRunEndsTheCommandAndStopsTheShortcut) {
    const auto pidFile = home / "shell.pid";
    start({{"command", "echo $$ > '" + pidFile.string() + "'; sleep 30"}});
    ASSERT_TRUE(pollUntil([&] { return readPid(pidFile).has_value(); }));
    // The clock is not moved after this, so the result has to come from the command's end and not
    // from a time limit. It is a stop, not a failure.
    stop->requestStop();
    ASSERT_TRUE(pollUntil([&] { return !results.empty(); }));
    EXPECT_EQ(results.front(), PluginResult::stop());
    EXPECT_TRUE(hasEnded(*readPid(pidFile)));
}

// The variables are set in this process, from which the child's environment derives. The plain
// setting must come through, so the ORVEX_ prefix alone does not withhold a variable.
TEST_F(ShellCommandPluginTest, TheEnvironmentCarriesNoOrvexSecrets) {
    ::setenv("ORVEX_MCP_TOKEN", "mcp-token-value-1", 1);
    ::setenv("ORVEX_WEBHOOK_SECRET", "webhook-secret-value-2", 1);
    ::setenv("ORVEX_PLAIN_SETTING", "plain-value-3", 1);
    start({{"command", "env"}});
    // The result is held while the variables are removed. An ASSERT that failed before then would
    // leave the test early and leak them into later tests.
    const PluginResult result = runToEnd();
    ::unsetenv("ORVEX_MCP_TOKEN");
    ::unsetenv("ORVEX_WEBHOOK_SECRET");
    ::unsetenv("ORVEX_PLAIN_SETTING");
    ASSERT_TRUE(result.is<PluginResult::Success>());
    const std::string& output = result.as<PluginResult::Success>()->output;
    EXPECT_THAT(output, Not(HasSubstr("mcp-token-value-1")));
    EXPECT_THAT(output, Not(HasSubstr("webhook-secret-value-2")));
    EXPECT_THAT(output, HasSubstr("ORVEX_PLAIN_SETTING=plain-value-3"));
}

TEST_F(ShellCommandPluginTest, InputLargerThanAPipeIsWrittenAsTheCommandReadsIt) {
    // More than a pipe holds by default on Linux (65536 bytes), so the input cannot be written in
    // one go before the command starts reading.
    const std::string input(300000, 'x');
    start({{"command", "wc -c | tr -d ' '"}, {"input", input}});
    EXPECT_EQ(runToEnd(), PluginResult::success("300000"));
    // A command that reads none of its input is no failure, and no signal reaches this process.
    results.clear();
    // Writing to a pipe whose reader has gone raises SIGPIPE, which by default ends the writing
    // process, here the test itself.
    start({{"command", "true"}, {"input", input}});
    EXPECT_EQ(runToEnd(), PluginResult::success(""));
}

TEST_F(ShellCommandPluginTest, OutputBeyondTheLimitEndsTheCommandAndFails) {
    // 3000000 bytes exceed the limit of 1048576. The sleep outlasts the 20 real seconds of
    // runToEnd(), so the expected result needs the plugin to end the command.
    start({{"command", "head -c 3000000 /dev/zero; sleep 30"}});
    EXPECT_EQ(runToEnd(), PluginResult::failure(
                              "The command wrote more than 1048576 bytes of output and was ended"));
}

TEST_F(ShellCommandPluginTest, ABackgroundJobHoldingTheOutputDoesNotHoldTheStep) {
    // The background sleep inherits the output pipe and keeps it open after the shell has exited,
    // so the end of the shell and the end of the output come apart.
    start({{"command", "sleep 3 & echo started"}});
    EXPECT_EQ(runToEnd(), PluginResult::success("started"));
}

}  // namespace
}  // namespace orvex
