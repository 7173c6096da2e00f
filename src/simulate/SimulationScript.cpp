/*
 * Turns the text of a simulation script, one JSON object per line, into a list of typed steps, and
 * stops at the first line that is wrong. parse() splits and numbers the lines, readEvent() checks
 * and decodes one of them, and the table in eventKinds() picks the reader that builds the event.
 * Readers look at the object through EventObject, which refuses unknown keys and wrong types.
 * Problems are thrown without a line number from wherever they are found, and parse() adds the
 * number in one place.
 */
#include "simulate/SimulationScript.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string_view>

#include "base/DateFormats.h"
#include "base/JsonInput.h"
#include "base/Utf8.h"
#include "platform/KeyEvent.h"
#include "simulate/ModifierNames.h"
#include "simulate/SimulatedCalendar.h"

namespace orvex::simulate {

namespace {

using nlohmann::json;

// The problem found on one line; the caller adds the line number.
struct LineProblem {
    std::string text;
};

// LineProblem does not derive from std::exception, and only parse() catches it. Being noreturn,
// this lets readers use a checked value straight after the test.
[[noreturn]] void fail(std::string text) {
    throw LineProblem{std::move(text)};
}

// Names are quoted the way JSON writes them, so that an error reads like the script; a name
// copied from the script is cut to a few dozen characters (on a character boundary) so that an
// error never repeats a long line.
std::string named(std::string_view name) {
    constexpr size_t kLongest = 60;
    // dump() throws on broken UTF-8, which is why the cut must not split a character. A 61-byte
    // ASCII name becomes its first 60 bytes and "...".
    std::string text(utf8PrefixOfBytes(name, kLongest));
    if (text.size() < name.size()) {
        text += "...";
    }
    return json(text).dump();
}

// "a", "b" or "c", each quoted.
std::string listOf(std::initializer_list<std::string_view> names, std::string_view conjunction) {
    std::string text;
    size_t index = 0;
    for (const auto name : names) {
        if (index > 0) {
            // With three names, index 1 gets ", " and index 2, the last, gets the conjunction.
            // With two names index 1 is already the last, so no comma appears.
            text += index + 1 == names.size() ? fmt::format(" {} ", conjunction) : ", ";
        }
        text += named(name);
        ++index;
    }
    return text;
}

// The reader walks one event object and knows which keys its event takes, so that a misspelt
// key is reported instead of being ignored and leaving the step quietly doing something else.
class EventObject {
  public:
    // Only a reference to the object is kept, so the JSON value must outlive this reader; the name
    // is copied.
    EventObject(const json& object, std::string_view name) : object_(object), name_(name) {}

    // Readers call this before they fetch any value. A misspelt required key is therefore reported
    // as unknown, with the accepted keys listed, rather than as missing.
    void allowOnly(std::initializer_list<std::string_view> keys) const {
        for (const auto& [key, value] : object_.items()) {
            if (key == "event" || std::find(keys.begin(), keys.end(), key) != keys.end()) {
                continue;
            }
            // Handled apart because listOf() would give an empty text and leave the brackets of
            // the other message with nothing in them.
            if (keys.size() == 0) {
                fail(fmt::format("unknown key {} for {}, which takes no other keys", named(key),
                                 named(name_)));
            }
            fail(fmt::format("unknown key {} for {} (it takes {})", named(key), named(name_),
                             listOf(keys, "and")));
        }
    }

    bool has(std::string_view key) const { return object_.contains(key); }

    // The value under a key the event requires; `what` describes an acceptable value.
    const json& required(std::string_view key, std::string_view what) const {
        const auto found = object_.find(key);
        if (found == object_.end()) {
            fail(fmt::format("{} needs {}, {}", named(name_), named(key), what));
        }
        return *found;
    }

    // Absence means the key is not there at all. A key written with null is returned as a value
    // and then fails the type check, so null cannot stand for "use the default".
    const json* optional(std::string_view key) const {
        const auto found = object_.find(key);
        return found == object_.end() ? nullptr : &*found;
    }

    std::string string(std::string_view key, bool nonEmpty) const {
        const std::string_view what = nonEmpty ? "a non-empty string" : "a string";
        return stringValue(key, required(key, what), nonEmpty);
    }

    std::optional<std::string> optionalString(std::string_view key, bool nonEmpty) const {
        const json* value = optional(key);
        if (value == nullptr) {
            return std::nullopt;
        }
        return stringValue(key, *value, nonEmpty);
    }

    bool boolean(std::string_view key) const {
        return booleanValue(key, required(key, "true or false"));
    }

    bool optionalBoolean(std::string_view key, bool fallback) const {
        const json* value = optional(key);
        return value == nullptr ? fallback : booleanValue(key, *value);
    }

  private:
    static std::string stringValue(std::string_view key, const json& value, bool nonEmpty) {
        // The type test must come first, since get_ref() throws nlohmann's own exception when the
        // value is not a string.
        if (!value.is_string() || (nonEmpty && value.get_ref<const std::string&>().empty())) {
            fail(fmt::format("{} must be {}", named(key),
                             nonEmpty ? "a non-empty string" : "a string"));
        }
        return value.get<std::string>();
    }

    static bool booleanValue(std::string_view key, const json& value) {
        if (!value.is_boolean()) {
            fail(fmt::format("{} must be true or false", named(key)));
        }
        return value.get<bool>();
    }

    const json& object_;
    std::string name_;
};

// Integers only: 40.0 or 4e1 is refused, as the key codes and button indexes in documents are
// integers and a fraction there is more likely a mistake than a spelling.
std::optional<uint64_t> nonNegativeInteger(const json& value) {
    // The JSON parser stores plain non-negative integers as unsigned and those with a minus sign
    // as signed, so -1 reaches the second test and fails it. An integer too large for 64 bits is
    // parsed as floating point and is refused as well.
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>();
    }
    if (value.is_number_integer() && value.get<int64_t>() >= 0) {
        return static_cast<uint64_t>(value.get<int64_t>());
    }
    return std::nullopt;
}

uint64_t modifierFlags(const json& value) {
    constexpr std::string_view kWhat =
        "\"flags\" must be a list of modifier names or an integer of modifier bits (within "
        "0x1F0000)";
    // Names are combined with a bitwise or, so their order does not matter, a repeated name
    // changes nothing and an empty list means no modifiers.
    if (value.is_array()) {
        uint64_t flags = 0;
        for (const auto& element : value) {
            if (!element.is_string()) {
                fail(std::string(kWhat));
            }
            const auto& text = element.get_ref<const std::string&>();
            const auto flag = modifierFlag(text);
            if (!flag) {
                fail(fmt::format(
                    "unknown modifier {} in \"flags\" (known: {})", named(text),
                    listOf({"capsLock", "shift", "control", "option", "command"}, "and")));
            }
            flags |= *flag;
        }
        return flags;
    }
    const auto bits = nonNegativeInteger(value);
    // A single bit outside the mask refuses the whole number instead of being dropped. Within
    // 0x1F0000, 131072 (0x20000) passes, while 131073 has bit 0 set as well and fails.
    if (!bits || (*bits & ~KeyFlags::modifierMask) != 0) {
        fail(std::string(kWhat));
    }
    return *bits;
}

// Shared by the four key events, which differ only in the action passed in. When "flags" is left
// out, the key keeps the default flags of step::Key.
step::Key readKey(const EventObject& event, step::KeyAction action) {
    event.allowOnly({"keyCode", "flags"});
    constexpr std::string_view kWhat = "an integer from 0 to 65535";
    const auto code = nonNegativeInteger(event.required("keyCode", kWhat));
    // The upper bound also guarantees that the cast to a signed integer below keeps the value.
    if (!code || *code > 65535) {
        fail(fmt::format("\"keyCode\" must be {}", kWhat));
    }
    step::Key key{.action = action, .keyCode = static_cast<int64_t>(*code)};
    if (const json* flags = event.optional("flags")) {
        key.flags = modifierFlags(*flags);
    }
    return key;
}

step::Launch readLaunch(const EventObject& event) {
    event.allowOnly({"app", "bundleId", "path", "windowClass", "activationPolicy", "activate"});
    step::Launch launch;
    launch.application.name = event.string("app", true);
    // An empty identifier or path would match nothing and only hide a mistake in the script.
    launch.application.bundleIdentifier = event.optionalString("bundleId", true);
    launch.application.path = event.optionalString("path", true);
    // The script can name one class only; without it the list stays empty.
    if (auto windowClass = event.optionalString("windowClass", true)) {
        launch.application.windowClasses.push_back(std::move(*windowClass));
    }
    if (const json* policy = event.optional("activationPolicy")) {
        // A value that is not a string is turned into empty text, which matches none of the names
        // and so ends in the same error as an unknown name.
        const std::string text = policy->is_string() ? policy->get<std::string>() : std::string{};
        if (text == "regular") {
            launch.application.activationPolicy = ActivationPolicy::regular;
        } else if (text == "accessory") {
            launch.application.activationPolicy = ActivationPolicy::accessory;
        } else if (text == "prohibited") {
            launch.application.activationPolicy = ActivationPolicy::prohibited;
        } else {
            fail(fmt::format("\"activationPolicy\" must be {}",
                             listOf({"regular", "accessory", "prohibited"}, "or")));
        }
    }
    // A launched application is activated unless the script says false.
    launch.activate = event.optionalBoolean("activate", true);
    return launch;
}

step::Advance readAdvance(const EventObject& event) {
    struct Unit {
        std::string_view key;
        double seconds;
    };
    constexpr Unit kUnits[] = {{"seconds", 1}, {"minutes", 60}, {"hours", 3600}, {"days", 86400}};
    event.allowOnly({"seconds", "minutes", "hours", "days"});
    // Exactly one unit must be given. {"minutes": 1, "seconds": 30} is refused, not added up; the
    // same duration can be written as {"seconds": 90} or {"minutes": 1.5}.
    const Unit* chosen = nullptr;
    for (const auto& unit : kUnits) {
        if (!event.has(unit.key)) {
            continue;
        }
        if (chosen != nullptr) {
            fail(fmt::format("\"advance\" takes only one of {}",
                             listOf({"seconds", "minutes", "hours", "days"}, "or")));
        }
        chosen = &unit;
    }
    if (chosen == nullptr) {
        fail(fmt::format("\"advance\" needs one of {}",
                         listOf({"seconds", "minutes", "hours", "days"}, "or")));
    }
    // The pointer cannot be null here, because the loop chose this unit only after has() found its
    // key.
    const json& value = *event.optional(chosen->key);
    // A longer step would be clamped by the clock and so not move time as far as written.
    const double seconds = value.is_number() ? value.get<double>() * chosen->seconds : -1;
    // A value that is not a number arrives as -1 and fails the sign test. The limit applies after
    // conversion to seconds, so it is the same for each unit, and a product that overflows, as
    // with {"days": 1e308}, is caught as infinite before it can reach durationFromSeconds(). Zero
    // is accepted.
    if (!std::isfinite(seconds) || seconds < 0 || seconds > kLongestDelaySeconds) {
        fail(fmt::format("{} must be a number from 0 up to 100 years", named(chosen->key)));
    }
    return step::Advance{.by = durationFromSeconds(seconds)};
}

step::SetClock readSetClock(const EventObject& event) {
    event.allowOnly({"date", "timeZone"});
    if (!event.has("date") && !event.has("timeZone")) {
        fail("\"setClock\" needs \"date\", \"timeZone\" or both");
    }
    step::SetClock clock;
    if (const auto text = event.optionalString("date", true)) {
        clock.date = parseISO8601(*text);
        if (!clock.date) {
            // A date without a zone is the likely slip; it cannot be read in the simulated time
            // zone because the script may change that zone on a later line.
            if (parseISO8601(*text + "Z")) {
                // "2026-03-02T08:59:00" parses once "Z" is added and gets this advice; a text such
                // as "tomorrow" fails both attempts and gets the general message below.
                fail(
                    "\"date\" needs a zone designator such as \"Z\" or \"+01:00\" after the time, "
                    "so that it names one instant");
            }
            fail("\"date\" must be an ISO 8601 date and time such as \"2026-03-02T08:59:00Z\"");
        }
        // Checked only for a date that was given; when the step names just a zone, `date` stays
        // empty.
        if (!isWithinSimulatedTime(*clock.date)) {
            fail(std::string("\"date\" must lie ") + kSimulatedTimeRange);
        }
    }
    clock.timeZone = event.optionalString("timeZone", true);
    // Checking the zone while reading ties a misspelt name to its script line before any step is
    // played.
    if (clock.timeZone && !isKnownTimeZone(*clock.timeZone)) {
        fail("unknown time zone " + named(*clock.timeZone));
    }
    return clock;
}

step::AnswerAlert readAnswerAlert(const EventObject& event) {
    event.allowOnly({"button"});
    constexpr std::string_view kWhat = "a non-negative integer (0 is the default button)";
    const auto button = nonNegativeInteger(event.required("button", kWhat));
    // The comparison matters where size_t is narrower than 64 bits, as the cast would then change
    // the number. Only the form is checked here, because the alert being answered does not exist
    // until the script is played.
    if (!button || *button > std::numeric_limits<size_t>::max()) {
        fail(fmt::format("\"button\" must be {}", kWhat));
    }
    return step::AnswerAlert{.button = static_cast<size_t>(*button)};
}

step::SetPermission readSetPermission(const EventObject& event) {
    event.allowOnly({"permission", "granted"});
    struct Name {
        std::string_view name;
        fake::Permission permission;
    };
    // These names appear again in the list built for the error text, so a new permission has to be
    // added in both places.
    constexpr Name kNames[] = {
        {"accessibility", fake::Permission::accessibility},
        {"inputMonitoring", fake::Permission::inputMonitoring},
        {"screenRecording", fake::Permission::screenRecording},
        {"microphone", fake::Permission::microphone},
        {"speechRecognition", fake::Permission::speechRecognition},
    };
    const std::string what =
        fmt::format("one of {}", listOf({"accessibility", "inputMonitoring", "screenRecording",
                                         "microphone", "speechRecognition"},
                                        "or"));
    const json& value = event.required("permission", what);
    // A value of another type matches no entry, so it gets the same error as an unknown name.
    const auto found = std::find_if(std::begin(kNames), std::end(kNames), [&](const Name& n) {
        return value.is_string() && value.get_ref<const std::string&>() == n.name;
    });
    if (found == std::end(kNames)) {
        fail(fmt::format("\"permission\" must be {}", what));
    }
    return step::SetPermission{.permission = found->permission,
                               .granted = event.boolean("granted")};
}

using Reader = std::function<StepEvent(const EventObject&)>;

struct EventKind {
    std::string_view name;
    Reader read;
};

// Makes a reader for events that are complete by name alone. The value is copied into the returned
// function, which hands out a fresh copy for each step and refuses any key besides "event".
template <typename Event>
Reader noKeys(Event value) {
    return [value](const EventObject& event) -> StepEvent {
        event.allowOnly({});
        return value;
    };
}

// In the order docs/simulate.md describes them; an unknown event's error lists them so.
const std::vector<EventKind>& eventKinds() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The names must be unique, as the lookup takes the first match.
    static const std::vector<EventKind> kinds = {
        {"keyDown", [](const auto& e) { return readKey(e, step::KeyAction::down); }},
        {"keyUp", [](const auto& e) { return readKey(e, step::KeyAction::up); }},
        {"keyRepeat", [](const auto& e) { return readKey(e, step::KeyAction::repeat); }},
        {"press", [](const auto& e) { return readKey(e, step::KeyAction::press); }},
        {"launch", [](const auto& e) { return readLaunch(e); }},
        {"activate",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"app"});
             return step::Activate{.name = e.string("app", true)};
         }},
        {"quit",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"app"});
             return step::Quit{.name = e.string("app", true)};
         }},
        {"sleep", noKeys(step::Power{.change = step::PowerChange::sleep})},
        {"wake", noKeys(step::Power{.change = step::PowerChange::wake})},
        {"powerOff", noKeys(step::Power{.change = step::PowerChange::powerOff})},
        {"networkChange",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"reachable"});
             return step::Network{.reachable = e.boolean("reachable")};
         }},
        {"advance", [](const auto& e) { return readAdvance(e); }},
        {"setClock", [](const auto& e) { return readSetClock(e); }},
        {"clickPalette",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"button", "palette"});
             // A palette may have an empty title, so only the button must be non-empty.
             return step::ClickPalette{.button = e.string("button", true),
                                       .palette = e.optionalString("palette", false)};
         }},
        {"openURL",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"url"});
             return step::OpenURL{.url = e.string("url", true)};
         }},
        {"answerAlert", [](const auto& e) { return readAnswerAlert(e); }},
        {"setPermission", [](const auto& e) { return readSetPermission(e); }},
        {"setPasteboard",
         [](const EventObject& e) -> StepEvent {
             e.allowOnly({"text"});
             return step::SetPasteboard{.text = e.string("text", false)};
         }},
    };
    return kinds;
}

std::string knownEventNames() {
    std::string names;
    for (const auto& kind : eventKinds()) {
        names += names.empty() ? "" : ", ";
        names += kind.name;
    }
    return names;
}

// The reason in a parse error without nlohmann's prefix and without the "last read" excerpt,
// which would echo an unbounded part of the line: "syntax error while parsing object key -
// unexpected end of input; expected string literal".
std::string parseReason(const json::parse_error& error) {
    std::string_view text = error.what();
    if (const auto syntax = text.find("syntax error"); syntax != std::string_view::npos) {
        text.remove_prefix(syntax);
    }
    if (const auto lastRead = text.find("; last read:"); lastRead != std::string_view::npos) {
        text = text.substr(0, lastRead);
    }
    // Bounds the message even when neither marker was there to cut at.
    return std::string(text.substr(0, 200));
}

// `name` is an output that is set before the lookup, so the step and the error texts can both use
// it. The checks run from the raw bytes up to the structure, each relying on the ones before it.
StepEvent readEvent(const std::string& line, std::string& name) {
    // Positions in messages count from 1, so a NUL as the first byte is reported at column 1.
    if (line.find('\0') != std::string::npos) {
        fail(fmt::format("contains a NUL byte at column {}", line.find('\0') + 1));
    }
    // Later messages quote parts of the line through named(), which needs valid UTF-8.
    if (const auto at = firstInvalidUtf8Byte(line)) {
        fail(fmt::format("is not valid UTF-8 (byte {})", *at + 1));
    }
    // Measured on the text itself, so an overly deep line is refused before the parser builds a
    // tree from it.
    if (jsonNestsDeeperThan(line)) {
        fail(fmt::format("nests deeper than {} levels", kMaxJsonNesting));
    }
    json object;
    try {
        object = json::parse(line);
    } catch (const json::parse_error& error) {
        fail(fmt::format("not valid JSON (column {}: {})", error.byte, parseReason(error)));
    } catch (const json::out_of_range&) {
        // nlohmann reports a number such as 1e999, which does not fit a double, with this
        // exception rather than as a parse error.
        fail("not valid JSON (a number is too large)");
    }
    if (!object.is_object()) {
        fail(fmt::format("must be a JSON object such as {{\"event\":\"sleep\"}}, not {}",
                         object.is_array() ? "an array" : "a single value"));
    }
    const auto event = object.find("event");
    if (event == object.end()) {
        fail("missing \"event\", the name of the event such as \"keyDown\"");
    }
    if (!event->is_string()) {
        fail("\"event\" must be a string naming the event, such as \"keyDown\"");
    }
    // Copied out of the JSON because the step outlives `object`, which is gone when this function
    // returns.
    name = event->get<std::string>();
    const auto& kinds = eventKinds();
    const auto kind = std::find_if(kinds.begin(), kinds.end(),
                                   [&](const EventKind& k) { return k.name == name; });
    if (kind == kinds.end()) {
        fail(fmt::format("unknown event {} (known events: {})", named(name), knownEventNames()));
    }
    // The EventObject refers to the local `object`, so a reader must return an event that owns its
    // strings, not views into the JSON.
    return kind->read(EventObject(object, name));
}

// Reads one physical line without its "\n" into `line`, stopping as soon as it grows past the
// limit so that a huge line without a break is never held whole; `end` means the input ended
// before any byte of a new line.
enum class LineRead { line, tooLong, end };
// The last line needs no line break: "a" and "a\n" both give one line and then `end`. After
// `tooLong` the rest of the line is still unread in the buffer, so the caller cannot go on to the
// next line.
LineRead readLine(std::streambuf& buffer, std::string& line) {
    line.clear();
    // One byte of slack for the "\r" of a CRLF line.
    constexpr size_t kLimit = SimulationScript::kMaxLineBytes + 1;
    bool readAnything = false;
    while (true) {
        const int c = buffer.sbumpc();
        if (c == std::char_traits<char>::eof()) {
            return readAnything ? LineRead::line : LineRead::end;
        }
        // Set before the line break is tested, so that an empty line counts as a line and not as
        // the end of the input.
        readAnything = true;
        if (c == '\n') {
            return LineRead::line;
        }
        // Tested after the line break and before the append: a line of exactly kLimit bytes still
        // ends normally, and the string never holds more than that.
        if (line.size() == kLimit) {
            return LineRead::tooLong;
        }
        line.push_back(static_cast<char>(c));
    }
}

// An empty line is blank too, since the search then finds nothing.
bool isBlank(std::string_view line) {
    return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

SimulationScriptError::SimulationScriptError(size_t line, const std::string& problem)
    : std::runtime_error(fmt::format("line {}: {}", line, problem)),
      line_(line),
      problem_(problem) {}

// Reads through the stream's buffer directly, so the stream's own state flags are neither
// consulted nor updated. A stream without a buffer gives an empty script, as does an input of
// blank lines.
SimulationScript SimulationScript::parse(std::istream& input) {
    SimulationScript script;
    std::streambuf* buffer = input.rdbuf();
    if (buffer == nullptr) {
        return script;
    }
    std::string line;
    size_t number = 0;
    while (true) {
        const LineRead read = readLine(*buffer, line);
        if (read == LineRead::end) {
            break;
        }
        // Counted before blank lines are skipped, so the numbers in errors and steps match what an
        // editor shows.
        ++number;
        // Must happen before the length check. A line of kMaxLineBytes plus "\r" fits once the
        // "\r" is gone; one with any other extra byte gets through readLine() but is refused
        // below.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (read == LineRead::tooLong || line.size() > kMaxLineBytes) {
            throw SimulationScriptError(
                number, fmt::format("longer than the limit of {} bytes", kMaxLineBytes));
        }
        if (isBlank(line)) {
            continue;
        }
        SimulationStep step;
        step.line = number;
        try {
            // Fills in the event and, through the second argument, the step's name. A failure
            // abandons the whole script, so the caller never receives the steps read so far.
            step.event = readEvent(line, step.name);
        } catch (const LineProblem& problem) {
            throw SimulationScriptError(number, problem.text);
        }
        script.steps.push_back(std::move(step));
    }
    return script;
}

// Wraps the text in a stream so that both overloads follow the same rules for line ends, limits
// and numbering.
SimulationScript SimulationScript::parse(const std::string& text) {
    std::istringstream input(text);
    return parse(input);
}

}  // namespace orvex::simulate
