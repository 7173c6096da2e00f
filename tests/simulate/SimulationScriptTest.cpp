/*
 * Checks the parser that turns a script of JSON lines into steps. For valid lines, describe
 * flattens the parsed event into one line of text, so that a table can pair each input with the
 * whole expected step. For bad lines, the tests compare the full error message, so rewording a
 * message in the parser means changing its row here. The remaining tests cover line numbering,
 * blank lines, CRLF endings and the limit on the length of a line, the last of these also through
 * a stream to see how far the parser reads.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <sstream>

#include "base/DateFormats.h"
#include "simulate/SimulationScript.h"

namespace orvex::simulate {
namespace {

using namespace std::string_literals;

// An absent value prints as "-", while a present but empty one prints as nothing, so the two stay
// apart in the expected text.
std::string orNone(const std::optional<std::string>& text) {
    return text ? *text : "-";
}

// One line per step kind that names every field, so a table row states the whole expected step.
std::string describe(const StepEvent& event) {
    // std::visit compiles only if the visitor accepts each kind of step, so a new kind added to
    // StepEvent needs an overload here as well.
    struct Visitor {
        std::string operator()(const step::Key& key) const {
            // The enum value is used as an index, so these names must stay in the order of the
            // enumerators. A new action without a name here would read past the end of the array.
            const char* actions[] = {"down", "up", "repeat", "press"};
            return fmt::format("key {} {} {:#x}", actions[static_cast<int>(key.action)],
                               key.keyCode, key.flags);
        }
        std::string operator()(const step::Launch& launch) const {
            const auto& app = launch.application;
            return fmt::format("launch {} {} {} {} {}", app.name, orNone(app.bundleIdentifier),
                               orNone(app.path), toString(app.activationPolicy), launch.activate);
        }
        std::string operator()(const step::Activate& activate) const {
            return "activate " + activate.name;
        }
        std::string operator()(const step::Quit& quit) const { return "quit " + quit.name; }
        std::string operator()(const step::Power& power) const {
            // As with the key actions, the order here must match the enumerators.
            const char* changes[] = {"sleep", "wake", "powerOff"};
            return fmt::format("power {}", changes[static_cast<int>(power.change)]);
        }
        std::string operator()(const step::Network& network) const {
            return fmt::format("network {}", network.reachable);
        }
        std::string operator()(const step::Advance& advance) const {
            // The raw count shows the exact duration after conversion to nanoseconds, so 1.5
            // seconds must come out as 1500000000 with no rounding.
            return fmt::format("advance {}ns", advance.by.count());
        }
        std::string operator()(const step::SetClock& clock) const {
            // The date is printed in UTC with milliseconds, so 08:59 at +01:00 is expected as
            // 07:59:00.000Z. This shows that the offset was applied and not just accepted.
            return fmt::format("setClock {} {}",
                               clock.date ? formatISO8601(*clock.date, true) : "-",
                               orNone(clock.timeZone));
        }
        std::string operator()(const step::ClickPalette& click) const {
            return fmt::format("clickPalette {} {}", click.button, orNone(click.palette));
        }
        std::string operator()(const step::OpenURL& open) const { return "openURL " + open.url; }
        std::string operator()(const step::AnswerAlert& answer) const {
            return fmt::format("answerAlert {}", answer.button);
        }
        std::string operator()(const step::SetPermission& permission) const {
            // The permission prints as its number, so "speechRecognition" is expected as 4.
            // Reordering the enumerators would change this text.
            return fmt::format("setPermission {} {}", static_cast<int>(permission.permission),
                               permission.granted);
        }
        std::string operator()(const step::SetPasteboard& paste) const {
            // The brackets make an empty text visible as "[]".
            return fmt::format("setPasteboard [{}]", paste.text);
        }
    };
    return std::visit(Visitor{}, event);
}

TEST(SimulationScriptTest, ReadsEveryEventWithItsFields) {
    struct Case {
        const char* line;
        const char* expected;
    };
    // Besides the plain fields, the rows fix the defaults: a launch without "activationPolicy" is
    // regular, one without "activate" activates, and flags left out are 0. Modifiers can be names
    // or a number, as 1245184 is 0x130000, and naming "option" twice gives the same bits as naming
    // it once. Key codes cover both ends of the range, 0 and 65535. The last row has spaces around
    // the object, its keys in another order and an escaped character.
    const Case cases[] = {
        {R"({"event":"keyDown","keyCode":40,"flags":["command","shift"]})", "key down 40 0x120000"},
        {R"({"event":"keyUp","keyCode":0})", "key up 0 0x0"},
        {R"({"event":"keyRepeat","keyCode":65535,"flags":1245184})", "key repeat 65535 0x130000"},
        {R"({"event":"press","keyCode":49,"flags":["capsLock","control","option","option"]})",
         "key press 49 0xd0000"},
        {R"({"event":"press","keyCode":49,"flags":[]})", "key press 49 0x0"},
        {R"({"event":"launch","app":"Editor","bundleId":"org.example.editor","path":"/apps/Editor","activate":false})",
         "launch Editor org.example.editor /apps/Editor regular false"},
        {R"({"event":"launch","app":"Helper","activationPolicy":"accessory"})",
         "launch Helper - - accessory true"},
        {R"({"event":"activate","app":"Editor"})", "activate Editor"},
        {R"({"event":"quit","app":"Editor"})", "quit Editor"},
        {R"({"event":"sleep"})", "power sleep"},
        {R"({"event":"wake"})", "power wake"},
        {R"({"event":"powerOff"})", "power powerOff"},
        {R"({"event":"networkChange","reachable":false})", "network false"},
        {R"({"event":"advance","seconds":1.5})", "advance 1500000000ns"},
        {R"({"event":"advance","seconds":0})", "advance 0ns"},
        {R"({"event":"advance","minutes":2})", "advance 120000000000ns"},
        {R"({"event":"advance","hours":0.5})", "advance 1800000000000ns"},
        {R"({"event":"advance","days":1})", "advance 86400000000000ns"},
        {R"({"event":"setClock","date":"2026-03-02T08:59:00+01:00","timeZone":"Europe/Berlin"})",
         "setClock 2026-03-02T07:59:00.000Z Europe/Berlin"},
        {R"({"event":"setClock","date":"2026-03-02T08:59:00.250Z"})",
         "setClock 2026-03-02T08:59:00.250Z -"},
        {R"({"event":"setClock","timeZone":"UTC"})", "setClock - UTC"},
        {R"({"event":"clickPalette","button":"s-3","palette":"Tools"})", "clickPalette s-3 Tools"},
        {R"({"event":"clickPalette","button":"s-3"})", "clickPalette s-3 -"},
        {R"({"event":"openURL","url":"orvex://run?name=Backup"})",
         "openURL orvex://run?name=Backup"},
        {R"({"event":"answerAlert","button":1})", "answerAlert 1"},
        {R"({"event":"setPermission","permission":"speechRecognition","granted":false})",
         "setPermission 4 false"},
        {R"({"event":"setPasteboard","text":""})", "setPasteboard []"},
        {R"(  {"text":"h\u00e9llo","event":"setPasteboard"}  )", "setPasteboard [h\u00e9llo]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto script = SimulationScript::parse(std::string(c.line));
        // This has to stop the test on failure, because the lines below index the first step.
        ASSERT_EQ(script.steps.size(), 1u);
        EXPECT_EQ(describe(script.steps[0].event), c.expected);
        EXPECT_EQ(script.steps[0].line, 1u);
    }
}

TEST(SimulationScriptTest, CountsEveryPhysicalLineAndAcceptsCrlf) {
    const auto script = SimulationScript::parse(std::string(
        "\n   \t\r\n{\"event\":\"sleep\"}\r\n\r\n{\"event\":\"keyDown\",\"keyCode\":1}"));
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].line, 3u);
    EXPECT_EQ(script.steps[0].name, "sleep");
    EXPECT_EQ(script.steps[1].line, 5u);
    EXPECT_EQ(script.steps[1].name, "keyDown");
    EXPECT_TRUE(SimulationScript::parse(std::string("\n\n")).steps.empty());
}

TEST(SimulationScriptTest, ReportsTheFirstBadLineWithItsProblem) {
    struct Case {
        std::string script;
        std::string expected;
    };
    // Columns and byte positions count from 1: the unclosed object has 16 characters, so its error
    // is at column 17. Several rows sit near a border: 65536 is one too many for a key code, 40.0
    // is refused although its value is whole, 8388608 is 0x800000 and so outside 0x1F0000, and
    // 36600 days is just over 100 years. The year 2262 is read but lies out of range, while 9999
    // gets the message for an unreadable date. The NUL row needs the s suffix, since a plain
    // literal would end at the NUL.
    const Case cases[] = {
        {"{\"event\":\"sleep\"}\n\n{\"event\":\"sleep\"",
         "line 3: not valid JSON (column 17: "
         "syntax error while parsing object - "
         "unexpected end of input; expected '}')"},
        {"{\"event\":\"sleep\"} {}",
         "line 1: not valid JSON (column 19: syntax error while "
         "parsing value - unexpected '{'; expected end of input)"},
        {R"({"event":"advance","seconds":1e400})",
         "line 1: not valid JSON (a number is too large)"},
        {"[1]", "line 1: must be a JSON object such as {\"event\":\"sleep\"}, not an array"},
        {"{}", "line 1: missing \"event\", the name of the event such as \"keyDown\""},
        {R"({"event":3})",
         "line 1: \"event\" must be a string naming the event, such as "
         "\"keyDown\""},
        {R"({"event":"keydown","keyCode":40})",
         "line 1: unknown event \"keydown\" (known events: keyDown, keyUp, keyRepeat, press, "
         "launch, activate, quit, sleep, wake, powerOff, networkChange, advance, setClock, "
         "clickPalette, openURL, answerAlert, setPermission, setPasteboard)"},
        {R"({"event":"keyDown","keycode":40})",
         "line 1: unknown key \"keycode\" for \"keyDown\" (it takes \"keyCode\" and \"flags\")"},
        {R"({"event":"sleep","now":true})",
         "line 1: unknown key \"now\" for \"sleep\", which takes no other keys"},
        {R"({"event":"keyDown"})",
         "line 1: \"keyDown\" needs \"keyCode\", an integer from 0 to 65535"},
        {R"({"event":"keyUp","keyCode":65536})",
         "line 1: \"keyCode\" must be an integer from 0 to 65535"},
        {R"({"event":"keyUp","keyCode":40.0})",
         "line 1: \"keyCode\" must be an integer from 0 to 65535"},
        {R"({"event":"press","keyCode":40,"flags":["cmd"]})",
         "line 1: unknown modifier \"cmd\" in \"flags\" (known: \"capsLock\", \"shift\", "
         "\"control\", \"option\" and \"command\")"},
        {R"({"event":"press","keyCode":40,"flags":8388608})",
         "line 1: \"flags\" must be a list of modifier names or an integer of modifier bits "
         "(within 0x1F0000)"},
        {R"({"event":"launch","app":""})", "line 1: \"app\" must be a non-empty string"},
        {R"({"event":"launch","app":"A","activationPolicy":"background"})",
         "line 1: \"activationPolicy\" must be \"regular\", \"accessory\" or \"prohibited\""},
        {R"({"event":"launch","app":"A","activate":1})",
         "line 1: \"activate\" must be true or false"},
        {R"({"event":"networkChange"})",
         "line 1: \"networkChange\" needs \"reachable\", true or "
         "false"},
        {R"({"event":"advance"})",
         "line 1: \"advance\" needs one of \"seconds\", \"minutes\", \"hours\" or \"days\""},
        {R"({"event":"advance","hours":1,"minutes":30})",
         "line 1: \"advance\" takes only one of \"seconds\", \"minutes\", \"hours\" or \"days\""},
        {R"({"event":"advance","seconds":-1})",
         "line 1: \"seconds\" must be a number from 0 up to 100 years"},
        {R"({"event":"advance","days":36600})",
         "line 1: \"days\" must be a number from 0 up to 100 years"},
        {R"({"event":"advance","seconds":"60"})",
         "line 1: \"seconds\" must be a number from 0 up to 100 years"},
        {R"({"event":"setClock"})", "line 1: \"setClock\" needs \"date\", \"timeZone\" or both"},
        {R"({"event":"setClock","date":"2026-03-02T08:59:00"})",
         "line 1: \"date\" needs a zone designator such as \"Z\" or \"+01:00\" after the time, so "
         "that it names one instant"},
        {R"({"event":"setClock","date":"tomorrow"})",
         "line 1: \"date\" must be an ISO 8601 date and time such as \"2026-03-02T08:59:00Z\""},
        {R"({"event":"setClock","timeZone":""})",
         "line 1: \"timeZone\" must be a non-empty string"},
        {R"({"event":"setClock","timeZone":"Mars/Olympus"})",
         "line 1: unknown time zone \"Mars/Olympus\""},
        {R"({"event":"setClock","date":"2262-01-01T00:00:00Z"})",
         "line 1: \"date\" must lie from 1970-01-01T00:00:00Z to 2200-01-01T00:00:00Z"},
        {R"({"event":"setClock","date":"9999-12-31T23:59:59Z"})",
         "line 1: \"date\" must be an ISO 8601 date and time such as \"2026-03-02T08:59:00Z\""},
        {R"({"event":"clickPalette","palette":"Tools"})",
         "line 1: \"clickPalette\" needs \"button\", a non-empty string"},
        {R"({"event":"answerAlert","button":-1})",
         "line 1: \"button\" must be a non-negative integer (0 is the default button)"},
        {R"({"event":"setPermission","permission":"camera","granted":true})",
         "line 1: \"permission\" must be one of \"accessibility\", \"inputMonitoring\", "
         "\"screenRecording\", \"microphone\" or \"speechRecognition\""},
        {R"({"event":"setPermission","permission":"microphone"})",
         "line 1: \"setPermission\" needs \"granted\", true or false"},
        {R"({"event":"setPasteboard","text":null})", "line 1: \"text\" must be a string"},
        {"{\"event\":\"setPasteboard\",\"text\":\"a\0b\"}"s,
         "line 1: contains a NUL byte at column 35"},
        {"{\"event\":\"setPasteboard\",\"text\":\"\xC3\x28\"}",
         "line 1: is not valid UTF-8 (byte 34)"},
        {"{\"event\":\"setPasteboard\",\"text\":\"\xED\xA0\x80\"}",
         "line 1: is not valid UTF-8 (byte 34)"},
        {"{\"event\":\"" + std::string(100, 'x') + "\"}",
         "line 1: unknown event \"" + std::string(60, 'x') +
             "...\" (known events: keyDown, "
             "keyUp, keyRepeat, press, launch, activate, quit, sleep, wake, powerOff, "
             "networkChange, "
             "advance, setClock, clickPalette, openURL, answerAlert, setPermission, "
             "setPasteboard)"},
    };
    for (const auto& c : cases) {
        // The trace names the script, so a failure shows which row of the table it came from.
        SCOPED_TRACE(c.script);
        try {
            SimulationScript::parse(c.script);
            // Reached only if parse accepts the script. An exception of another type is not caught
            // here, and GoogleTest reports it as a failure of the test.
            ADD_FAILURE() << "no error";
        } catch (const SimulationScriptError& error) {
            // The full text carries the "line N: " prefix; the limit test below reads the number
            // and the problem separately through line() and problem().
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}

TEST(SimulationScriptTest, RefusesALineLongerThanTheLimitWithoutReadingAllOfIt) {
    // The text around the filler takes 35 bytes, 33 before it and 2 after, so the line is exactly
    // as long as the limit. The assertion below guards this sum if the wrapper text is ever
    // changed.
    const std::string fits = "{\"event\":\"setPasteboard\",\"text\":\"" +
                             std::string(SimulationScript::kMaxLineBytes - 35, 'a') + "\"}";
    ASSERT_EQ(fits.size(), SimulationScript::kMaxLineBytes);
    // The line break is not counted towards the limit: with "\r\n" the input is two bytes longer
    // and must still be accepted.
    EXPECT_EQ(SimulationScript::parse(fits + "\r\n").steps.size(), 1u);

    // Twice the limit without a line break: the reader stops just past the limit.
    std::istringstream input("{\"event\":\"sleep\"}\n" + fits + "aa" +
                             std::string(SimulationScript::kMaxLineBytes, 'a'));
    try {
        SimulationScript::parse(input);
        ADD_FAILURE() << "no error";
    } catch (const SimulationScriptError& error) {
        EXPECT_EQ(error.line(), 2u);
        EXPECT_EQ(error.problem(), "longer than the limit of 1048576 bytes");
    }
    // The first line takes 18 bytes with its line break, and the second may be read to the limit
    // plus 3 bytes. Reading the whole input would go about another limit further and fail. If the
    // stream were left in a failed state, tellg would give -1, which the cast turns into a huge
    // number, so that fails here too.
    EXPECT_LE(static_cast<size_t>(input.tellg()), 18 + SimulationScript::kMaxLineBytes + 3);
}

}  // namespace
}  // namespace orvex::simulate
