/*
 * Checks how actions reach their plug-ins: a runner looks the plug-in up by its class name, fills
 * the placeholders in the stored parameters unless it is asked for the raw way, and passes the
 * answer back through a completion that is heard once. Small plug-ins stand at the receiving end
 * and record their parameters, throw, or complete at a moment the case chooses. Placeholder
 * filling is also called on its own, with a clipboard, clock, locale and time zone given each
 * time. The last cases follow outside text into shell commands and scripts, where it has to arrive
 * as data; one of them runs a real shell.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "base/Clock.h"
#include "base/LoopDriver.h"
#include "base/RunLoop.h"
#include "engine/PluginRunner.h"
#include "platform/fake/FakeDesktop.h"
#include "plugins/StopSignal.h"
#include "plugins/actions/ShellCommandPlugin.h"
#include "support/TemporaryHome.h"

namespace orvex {
namespace {

// Answers with a fixed result and keeps every parameter map it was given.
class RecordingPlugin final : public InstantActionPlugin {
  public:
    explicit RecordingPlugin(PluginResult answer = PluginResult::done()) : answer_(answer) {}
    PluginResult execute(const Parameters& params) override {
        received.push_back(params);
        return answer_;
    }
    // One entry for each execution, so an empty vector shows that the plug-in was not reached at
    // all.
    std::vector<Parameters> received;

  private:
    PluginResult answer_;
};

// Fails in two ways: with a standard exception, whose text can be passed on, or with a thrown
// number that has no text.
class ThrowingPlugin final : public InstantActionPlugin {
  public:
    explicit ThrowingPlugin(bool standardException) : standard_(standardException) {}
    PluginResult execute(const Parameters&) override {
        if (standard_) {
            throw std::runtime_error("disk on fire");
        }
        // An int is not caught by a handler for std::exception; only a catch-all keeps it from
        // leaving the runner.
        throw 42;
    }

  private:
    bool standard_;
};

// A wall clock that moves one second every time it is read, so that a second reading within
// one text value would show.
class TickingClock final : public Clock {
  public:
    MonotonicTime now() const override { return {}; }
    WallTime wallNow() const override {
        // The counter goes up after it is used, so the first reading gives second 0, the second
        // reading second 1.
        return ManualClock::defaultWallStart() + std::chrono::seconds(reads_++);
    }
    bool isReal() const override { return false; }

  private:
    // wallNow is const but has to count, hence mutable.
    mutable std::atomic<int> reads_{0};
};

class PluginRunnerTest : public ::testing::Test {
  protected:
    ManualClock clock;  // 2026-01-01T00:00:00Z
    // The order of these members matters: the loop is built on the clock and the platform on the
    // loop, and members are initialised in the order they are declared.
    RunLoop loop{clock};
    std::shared_ptr<fake::FakeDesktop> desktop;
    Platform platform = fake::makeFakePlatform(loop, &desktop);

    TemplateSources sources(std::string locale = "en_US", std::string zone = "UTC") {
        // Only the address of the clock is passed on, so the sources must not be used after the
        // fixture's clock is gone.
        return TemplateSources{platform.pasteboard, &clock, locale, zone};
    }
    AnyCodable resolve(const AnyCodable& value, const std::string& previous = "") {
        return PluginRunner::resolveTemplates(value, previous, sources());
    }
    // The result of an action that completes while it starts, as every plug-in here does.
    PluginResult startNow(const PluginRunner& runner, const Action& action, bool raw,
                          std::string previous) {
        // All answers are collected rather than the last one kept, so a missing or a double
        // completion shows up as a wrong count.
        std::vector<PluginResult> results;
        const ActionContext context{.previousResult = std::move(previous), .loop = &loop};
        auto completion = [&results](PluginResult result) { results.push_back(std::move(result)); };
        raw ? runner.startRaw(action, context, completion)
            : runner.start(action, context, completion);
        // EXPECT does not end the function, so the next line still has to cope with no answer: it
        // returns stop() instead of reading the front of an empty vector.
        EXPECT_EQ(results.size(), 1u);
        return results.empty() ? PluginResult::stop() : results.front();
    }
    PluginResult run(const PluginRunner& runner, const Action& action, std::string previous = "") {
        return startNow(runner, action, false, std::move(previous));
    }
    PluginResult runRaw(const PluginRunner& runner, const Action& action) {
        return startNow(runner, action, true, "");
    }
    static Action action(std::string pluginClass, Parameters params = {}) {
        return Action{.id = 7,
                      .name = "Step",
                      .pluginClass = std::move(pluginClass),
                      .params = std::move(params)};
    }
};

TEST_F(PluginRunnerTest, RunRawHandsStoredParametersToTheLatestRegistration) {
    PluginRunner runner(sources());
    auto first = std::make_shared<RecordingPlugin>();
    auto second = std::make_shared<RecordingPlugin>(PluginResult::success("typed"));
    runner.registerPlugin(first, "KeyboardShortcut");
    runner.registerPlugin(second, "KeyboardShortcut");
    // The clipboard holds text, so a placeholder wrongly filled on the raw way would arrive as
    // "clip" and be noticed.
    desktop->copyText("clip");

    const Parameters stored{{"text", "{{clipboard}}"}};
    EXPECT_EQ(runRaw(runner, action("KeyboardShortcut", stored)), PluginResult::success("typed"));
    EXPECT_TRUE(first->received.empty());
    ASSERT_EQ(second->received.size(), 1u);
    // Equality with the stored map also shows that the raw way adds no "_previousResult" key.
    EXPECT_EQ(second->received[0], stored);
    // The second registration took the place of the first under the same name, so there is one
    // entry and not two.
    EXPECT_EQ(runner.plugins().size(), 1u);
}

TEST_F(PluginRunnerTest, UnknownClassNamesFailWithoutRunningAnything) {
    PluginRunner runner(sources());
    auto plugin = std::make_shared<RecordingPlugin>();
    runner.registerPlugin(plugin, "KeyboardShortcut");
    // The name has to match exactly: another case, a trailing space and an empty name all count as
    // unknown, and the message repeats them unchanged.
    for (const std::string name : {"keyboardshortcut", "KeyboardShortcut ", "", "Missing"}) {
        EXPECT_EQ(run(runner, action(name)),
                  PluginResult::failure("No plugin registered for class: " + name));
    }
    EXPECT_TRUE(plugin->received.empty());
}

TEST_F(PluginRunnerTest, PluginExceptionsBecomeFailures) {
    PluginRunner runner(sources());
    runner.registerPlugin(std::make_shared<ThrowingPlugin>(true), "Standard");
    runner.registerPlugin(std::make_shared<ThrowingPlugin>(false), "Other");
    EXPECT_EQ(run(runner, action("Standard")), PluginResult::failure("disk on fire"));
    // Also taken on the raw way, so both ways of starting turn an exception into a failure. With
    // no text to pass on, the message names the class instead.
    EXPECT_EQ(runRaw(runner, action("Other")),
              PluginResult::failure("Plugin Other failed with an unknown error"));
}

TEST_F(PluginRunnerTest, RunAddsThePreviousResultAndFillsEveryParameter) {
    PluginRunner runner(sources());
    auto plugin = std::make_shared<RecordingPlugin>();
    runner.registerPlugin(plugin, "Echo");
    // The stored "_previousResult" is a leftover that the runner must replace, and the number must
    // come through as a number.
    const Parameters stored{
        {"text", "Hello {{previousResult}}"}, {"count", 3}, {"_previousResult", "stale"}};

    run(runner, action("Echo", stored), "World");
    // No previous result is given here, so "stale" has to give way to an empty text as well, not
    // only to a real one.
    run(runner, action("Echo", stored));

    ASSERT_EQ(plugin->received.size(), 2u);
    EXPECT_EQ(plugin->received[0],
              (Parameters{{"text", "Hello World"}, {"count", 3}, {"_previousResult", "World"}}));
    // The first step of a shortcut has no previous output: the key is still there, empty.
    EXPECT_EQ(plugin->received[1],
              (Parameters{{"text", "Hello "}, {"count", 3}, {"_previousResult", ""}}));
}

TEST_F(PluginRunnerTest, TextPlaceholdersAreFilled) {
    desktop->copyText("from clipboard");
    struct Case {
        std::string text;
        std::string previous;
        std::string expected;
    };
    // The rows from the empty format on must stay as they stand: no format, braces inside the
    // format and a capital "Date" are not placeholders. A placeholder brought in by the previous
    // result is not filled either, even when it appears twice.
    const Case cases[] = {
        {"Hello {{previousResult}}", "World", "Hello World"},
        {"Hello {{previousResult}}", "", "Hello "},
        {"{{clipboard}}|{{clipboard}}", "", "from clipboard|from clipboard"},
        {"{{previousResult}}{{previousResult}}", "{{previousResult}}",
         "{{previousResult}}{{previousResult}}"},
        {"{{date:yyyy}}-{{date:MM}}", "", "2026-01"},
        {"{{date:yyyy-MM-dd HH:mm}}", "", "2026-01-01 00:00"},
        {"[{{date:}}]", "", "[{{date:}}]"},
        {"{{date:{yyyy}}}", "", "{{date:{yyyy}}}"},
        {"{{date:yyyy}} and {{Date:yyyy}}", "", "2026 and {{Date:yyyy}}"},
        {"no placeholders", "x", "no placeholders"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve(c.text, c.previous), AnyCodable(c.expected)) << c.text;
    }
}

TEST_F(PluginRunnerTest, TextBroughtInByAPlaceholderIsNeverExpandedAgain) {
    // Outside text (a copied page, a command's output) that holds placeholders stays as it is.
    struct Case {
        std::string clipboard;
        std::string text;
        std::string previous;
        std::string expected;
    };
    // Filling one kind of placeholder after the other would fail here. In the third row the
    // previous result "{{date:" meets the literal "yyyy}}" and forms a complete placeholder only
    // in the finished text; a single pass over the original never sees it.
    const Case cases[] = {
        {"{{date:yyyy}} {{previousResult}}", "[{{clipboard}}]", "secret",
         "[{{date:yyyy}} {{previousResult}}]"},
        {"private", "{{previousResult}}", "{{clipboard}}", "{{clipboard}}"},
        {"private", "{{previousResult}}yyyy}}", "{{date:", "{{date:yyyy}}"},
        {"{{", "{{clipboard}}clipboard}}", "", "{{clipboard}}"},
        {"x", "{{clipboard}}{{previousResult}}{{date:yyyy}}", "{{clipboard}}",
         "x{{clipboard}}2026"},
    };
    for (const auto& c : cases) {
        // Set anew for each row, because the clipboard keeps the text of the row before.
        desktop->copyText(c.clipboard);
        EXPECT_EQ(resolve(c.text, c.previous), AnyCodable(c.expected)) << c.text;
    }
}

TEST_F(PluginRunnerTest, ClipboardWithoutTextReadsAsEmpty) {
    desktop->copyNonText({"image/png"});
    EXPECT_EQ(resolve("[{{clipboard}}]"), AnyCodable("[]"));
    // Sources without a pasteboard at all read the same as a clipboard that holds only an image.
    EXPECT_EQ(PluginRunner::resolveTemplates("[{{clipboard}}]", "", TemplateSources{}),
              AnyCodable("[]"));
}

TEST_F(PluginRunnerTest, DatesFollowTheGivenLocaleAndTimeZone) {
    // Midnight UTC on 1 January 2026 is 01:00 in Zurich, still Thursday, but 19:00 on Wednesday 31
    // December in New York. The zone moves the day and year, the locale chooses the language of
    // the names.
    const AnyCodable text = "{{date:EEEE d. MMMM yyyy, HH:mm}}";
    EXPECT_EQ(PluginRunner::resolveTemplates(text, "", sources("de_CH", "Europe/Zurich")),
              AnyCodable("Donnerstag 1. Januar 2026, 01:00"));
    EXPECT_EQ(PluginRunner::resolveTemplates(text, "", sources("en_US", "America/New_York")),
              AnyCodable("Wednesday 31. December 2025, 19:00"));
}

TEST_F(PluginRunnerTest, AllDatePlaceholdersOfOneValueShareOneInstant) {
    TickingClock ticking;
    TemplateSources ticked{nullptr, &ticking, "en_US", "UTC"};
    // Three separate readings would give "00 01 02". One reading for the whole value gives "00"
    // three times and leaves the counter at 1, which the next value then shows as "01".
    EXPECT_EQ(PluginRunner::resolveTemplates("{{date:ss}} {{date:ss}} {{date:ss}}", "", ticked),
              AnyCodable("00 00 00"));
    // The next value takes its own, later instant.
    EXPECT_EQ(PluginRunner::resolveTemplates("{{date:ss}}", "", ticked), AnyCodable("01"));
}

TEST_F(PluginRunnerTest, ContainersAreFilledThroughoutAndOtherValuesKept) {
    // A text in a map in an array, and one in an array inside that map, so filling has to go down
    // through both kinds of container. The number and the boolean keep their types.
    const AnyCodable nested = AnyCodable::Array{
        AnyCodable::Map{{"a", "x{{previousResult}}"},
                        {"b", AnyCodable::Array{"{{previousResult}}", 1}}},
        AnyCodable::Map{{"c", true}},
        "{{date:yyyy}}",
    };
    const AnyCodable expected = AnyCodable::Array{
        AnyCodable::Map{{"a", "xP"}, {"b", AnyCodable::Array{"P", 1}}},
        AnyCodable::Map{{"c", true}},
        "2026",
    };
    EXPECT_EQ(resolve(nested, "P"), expected);
    // Null, boolean, integer and fraction hold no text and come back equal.
    for (const AnyCodable& other :
         {AnyCodable(), AnyCodable(true), AnyCodable(5), AnyCodable(2.5)}) {
        EXPECT_EQ(resolve(other, "P"), other);
    }
}

// Completes whenever the test says, as often as the test says, and remembers the stop signal it
// was given.
class LaterPlugin final : public ActionPlugin {
  public:
    void start(const Parameters&, const ActionContext& context,
               ActionCompletion completion) override {
        // Stop signal and completion are stored before onStart is called, because onStart may use
        // the completion straight away.
        stop = context.stop;
        this->completion = std::move(completion);
        if (onStart) {
            onStart(*this);
        }
    }
    std::shared_ptr<StopSignal> stop;
    ActionCompletion completion;
    // Optional: when set, it runs inside start, so a case can complete or throw while the runner
    // is still starting the action.
    std::function<void(LaterPlugin&)> onStart;
};

TEST_F(PluginRunnerTest, AnActionIsHeardOnceHoweverOftenItCompletes) {
    PluginRunner runner(sources());
    auto later = std::make_shared<LaterPlugin>();
    runner.registerPlugin(later, "Later");
    std::vector<PluginResult> results;
    runner.start(action("Later"), ActionContext{.loop = &loop},
                 [&results](PluginResult result) { results.push_back(std::move(result)); });
    // The action has started but nothing was answered yet; starting alone must not count as a
    // result.
    EXPECT_TRUE(results.empty());
    later->completion(PluginResult::success("first"));
    // A late second answer is dropped, so the caller goes on only once, with "first".
    later->completion(PluginResult::failure("second"));
    EXPECT_THAT(results, ::testing::ElementsAre(PluginResult::success("first")));

    // A plug-in that completes and then throws is heard with its completion only.
    results.clear();
    // The completion comes first and the exception after it. The runner would turn the exception
    // into a failure, but that would be a second answer and must not be heard.
    later->onStart = [](LaterPlugin& plugin) {
        plugin.completion(PluginResult::done());
        throw std::runtime_error("late trouble");
    };
    runner.start(action("Later"), ActionContext{.loop = &loop},
                 [&results](PluginResult result) { results.push_back(std::move(result)); });
    EXPECT_THAT(results, ::testing::ElementsAre(PluginResult::done()));
}

TEST_F(PluginRunnerTest, StopHandlersOfAnActionGoWhenItCompletes) {
    PluginRunner runner(sources());
    auto later = std::make_shared<LaterPlugin>();
    runner.registerPlugin(later, "Later");
    const auto stop = StopSignal::create(loop);
    int heard = 0;
    int stopsSeen = 0;
    const ActionContext context{.loop = &loop, .stop = stop};

    runner.start(action("Later"), context, [&heard](PluginResult) { ++heard; });
    // The plug-in receives the very signal from the context, so a handler installed through it
    // hears a stop requested by the caller.
    ASSERT_EQ(later->stop, stop);
    later->stop->onStop([&stopsSeen] { ++stopsSeen; });
    // Completing before the stop is the point: the handler goes with the action, so the stop finds
    // nobody to tell and the count stays 0.
    later->completion(PluginResult::done());
    stop->requestStop();
    loop.performNext();
    EXPECT_EQ(stopsSeen, 0);

    // While an action runs, its handlers hear the stop on the loop, also one installed after it.
    runner.start(action("Later"), context, [&heard](PluginResult) { ++heard; });
    later->stop->onStop([&stopsSeen] { ++stopsSeen; });
    EXPECT_EQ(stopsSeen, 0);
    while (loop.performNext()) {
    }
    EXPECT_EQ(stopsSeen, 1);
    // Only the first action ever completed. Hearing a stop does not complete an action by itself;
    // the plug-in has to do that.
    EXPECT_EQ(heard, 1);

    // Without a signal of its own an action gets one that is never stopped.
    runner.start(action("Later"), ActionContext{.loop = &loop}, [](PluginResult) {});
    // A plug-in may therefore use context.stop without checking it for null.
    ASSERT_NE(later->stop, nullptr);
    EXPECT_FALSE(later->stop->stopRequested());
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// The shell command step's own rule, on the real plug-in: outside text that a placeholder brings
// into a command is one quoted word for a shell, and refused where no quoting is known.
TEST_F(PluginRunnerTest, PlaceholdersInAShellCommandAreQuotedWordsAndNeverCode) {
    PluginRunner runner(sources());
    auto shell = std::make_shared<ShellCommandPlugin>();
    runner.registerPlugin(shell, std::string(ShellCommandPlugin::pluginClass));
    // Holds what a shell treats specially: both kinds of quotes, two forms of command
    // substitution, a semicolon, a backslash, a line break and a variable. If the substitution
    // ran, it would leave a file named "pwned".
    const std::string hostile = "it's $(touch pwned); `id` \"x\" \\ \n$HOME";

    struct Case {
        const char* interpreter;
        const char* parameter;
        bool refused;
    };
    // Refused in two situations: an interpreter whose quoting is not known, and a placeholder in a
    // parameter that decides what is run or how, even with a shell.
    const Case cases[] = {
        {"/bin/sh", "command", false},         {"/usr/bin/bash", "command", false},
        {"/usr/bin/python3", "command", true}, {"/bin/sh", "interpreter", true},
        {"/bin/sh", "scriptFlag", true},
    };
    for (const Case& c : cases) {
        Parameters params{{"command", "printf %s {{previousResult}}"},
                          {"interpreter", c.interpreter}};
        // The placeholder moves to the parameter under examination. For "interpreter" it replaces
        // the shell's path, so the answer has to come from the parameter's name and not from the
        // path.
        if (std::string_view(c.parameter) != "command") {
            params[c.parameter] = "{{previousResult}}";
        }
        EXPECT_EQ(shell->placeholderQuoting(c.parameter, params),
                  c.refused ? PlaceholderQuoting::refused : PlaceholderQuoting::shellWord)
            << c.interpreter << " " << c.parameter;
    }

    // The quoted word, run by a real shell, prints the text exactly and runs none of it.
    testing::TemporaryHome home;
    std::vector<PluginResult> results;
    // Started directly and not through run(), which expects the answer during the start; a real
    // process answers later.
    runner.start(action(std::string(ShellCommandPlugin::pluginClass),
                        {{"command", "printf %s {{previousResult}}"},
                         {"interpreter", "/bin/sh"},
                         {"workingDirectory", home.root().string()}}),
                 ActionContext{.previousResult = hostile, .loop = &loop},
                 [&results](PluginResult result) { results.push_back(std::move(result)); });
    LoopDriver driver(loop, clock);
    // Measured on the system's steady clock, since the process takes real time and the manual
    // clock moves only when told. The limit keeps a process that never answers from holding up the
    // case.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (results.empty() && std::chrono::steady_clock::now() < deadline) {
        // Two steps each round: waiting briefly for the process's descriptors in real time, then
        // moving the manual clock so that timers on the loop come due as well.
        loop.pollDescriptors(std::chrono::milliseconds(5));
        driver.advance(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(results.size(), 1u);
    // "printf %s" adds nothing of its own, so the output has to equal the text to the last
    // character, line break included.
    EXPECT_EQ(results[0], PluginResult::success(hostile));
    // The command ran in the temporary home, so that is where the file would lie if the
    // substitution had been carried out.
    EXPECT_FALSE(std::filesystem::exists(home / "pwned"));

    // Here run() fits, because the refusal comes during the start, before any interpreter is
    // launched.
    EXPECT_EQ(
        run(runner,
            action(std::string(ShellCommandPlugin::pluginClass),
                   {{"command", "print({{previousResult}})"}, {"interpreter", "/usr/bin/python3"}}),
            hostile),
        PluginResult::failure("The parameter \"command\" cannot hold placeholders for this "
                              "interpreter, where their text could run as code; pass the "
                              "value as the step's input instead"));
}

}  // namespace
}  // namespace orvex

namespace orvex {
namespace {

// Asks for string-literal quoting in "script" and for none elsewhere, so one action shows both
// treatments of the same text.
class ScriptPlugin final : public InstantActionPlugin {
  public:
    PlaceholderQuoting placeholderQuoting(std::string_view parameter,
                                          const Parameters&) const override {
        return parameter == "script" ? PlaceholderQuoting::javaScriptString
                                     : PlaceholderQuoting::none;
    }
    PluginResult execute(const Parameters& params) override {
        received.push_back(params);
        return PluginResult::done();
    }
    std::vector<Parameters> received;
};

TEST_F(PluginRunnerTest, PlaceholdersInAScriptAreStringLiterals) {
    PluginRunner runner(sources());
    auto plugin = std::make_shared<ScriptPlugin>();
    runner.registerPlugin(plugin, "Script");

    // The text starts with a quote and a bracket that would end a literal and the call around it,
    // then adds a backslash, a line break and the UTF-8 bytes of U+2028, which some JavaScript
    // engines treat as a line end.
    run(runner,
        action("Script",
               {{"script", "return {{previousResult}}.length"}, {"title", "{{previousResult}}"}}),
        "\"); x(\"\\\n\xE2\x80\xA8");

    // The length is checked before the first entry is read twice below.
    ASSERT_EQ(plugin->received.size(), 1u);
    EXPECT_EQ(*plugin->received[0].at("script").stringValue(),
              R"(return "\"); x(\"\\\n\u2028".length)");
    // The title is no code, so the same text arrives there untouched, without quotes or escapes.
    EXPECT_EQ(*plugin->received[0].at("title").stringValue(), "\"); x(\"\\\n\xE2\x80\xA8");
}

}  // namespace
}  // namespace orvex
