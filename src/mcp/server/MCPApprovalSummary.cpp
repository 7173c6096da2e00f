/*
 * Puts a tool call into words for the approval prompt: one sentence on its effect, a line for each
 * argument and a numbered list for a batch. effect() looks the tool up in a table of functions
 * that build the sentence from the arguments, while shownArguments() and shownSteps() walk the
 * JSON itself. Strings from the agent pass through displayable() before they are shown, and
 * shownValue() adds quotation marks and length limits, descending into arrays and objects. Nothing
 * here changes state; the table is built once and then only read.
 */
#include "mcp/server/MCPApprovalSummary.h"

#include <fmt/format.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>

#include "base/LogText.h"
#include "base/Utf8.h"
#include "mcp/protocol/MCPToolArguments.h"

namespace orvex::mcp::MCPApprovalSummary {

namespace {

using nlohmann::json;

// The longest part of a value an effect line quotes.
constexpr size_t kQuotedCharacters = 60;
// The most steps of a batch the prompt lists one by one.
constexpr size_t kListedSteps = 20;

// Text the way the prompt can show it on one line: secrets masked, line breaks and other
// control characters made visible.
std::string displayable(const std::string& key, std::string_view given) {
    const std::string text = sanitizedUtf8(given);
    // A sensitive key decides alone: the value is masked whatever it looks like. Under other keys
    // only the parts that redactSecrets() finds are replaced.
    if (LogText::isSensitiveKey(key)) {
        return LogText::mask(text);
    }
    std::string visible;
    // Going byte by byte is sound in UTF-8, where the bytes of a multi-byte character are all 0x80
    // or above and never equal a line feed or tab. Both are swapped before
    // escapeControlCharacters() runs, so that they get their own symbols.
    for (const char c : LogText::redactSecrets(text)) {
        if (c == '\n') {
            visible += "⏎";
        } else if (c == '\t') {
            visible += "⇥";
        } else {
            visible += c;
        }
    }
    return LogText::escapeControlCharacters(visible);
}

// Quotes a string, cut to `limit` code points. With a limit of 60, a plain text of 200 characters
// shows its first 60, then "…” (200 characters)".
std::string shownText(const std::string& key, const std::string& text, size_t limit) {
    const std::string visible = displayable(key, text);
    // Counted on the given text, not the visible one, since masking and escaping can change the
    // length. The limit is held against the visible form.
    const size_t length = codePointCount(text);
    if (codePointCount(visible) <= limit) {
        return "“" + visible + "”";
    }
    return "“" + std::string(utf8PrefixOfCodePoints(visible, limit)) + "…” (" +
           std::to_string(length) + " characters)";
}

// The deepest nesting of arrays and objects the prompt opens; deeper ones show as "…".
constexpr int kShownDepth = 3;

// Declared ahead because it and shownComposite() call each other.
std::string rendered(const std::string& key, const json& value, size_t limit, int depth);

// Writes an array or object member by member until the text reaches `limit`, then closes with the
// total. With a limit of 5, [10,20,30] becomes "[10, 20, … (3 items)]": after "[10" the text has 3
// characters and goes on, after "[10, 20" it has 7 and stops.
std::string shownComposite(const std::string& key, const json& value, size_t limit, int depth) {
    const char* open = value.is_array() ? "[" : "{";
    const char* close = value.is_array() ? "]" : "}";
    // The outermost value has depth 0, so three levels are opened and the fourth is closed up:
    // [[[[1]]]] shows as "[[[[…]]]]". This also bounds the recursion, however deep the agent nests
    // its arguments.
    if (depth >= kShownDepth) {
        return std::string(open) + "…" + close;
    }
    std::string text = open;
    size_t shown = 0;
    for (const auto& [member, item] : value.items()) {
        // Tested before a member is added, so the last one may carry the text past the limit. Each
        // string inside is cut by the same limit on its own.
        if (codePointCount(text) >= limit) {
            break;
        }
        text += shown == 0 ? "" : ", ";
        // Array items are rendered under the array's own key, so a list of strings below a
        // sensitive key is masked item by item. Object members are judged by their own names.
        text += value.is_array()
                    ? rendered(key, item, limit, depth + 1)
                    : displayable("", member) + ": " + rendered(member, item, limit, depth + 1);
        shown += 1;
    }
    if (shown < value.size()) {
        return text + ", … (" + std::to_string(value.size()) + " items)" + close;
    }
    return text + close;
}

std::string rendered(const std::string& key, const json& value, size_t limit, int depth) {
    if (value.is_string()) {
        return shownText(key, value.get_ref<const std::string&>(), limit);
    }
    if (value.is_array() || value.is_object()) {
        return shownComposite(key, value, limit, depth);
    }
    // Strings, arrays and objects have been dealt with above; what is left, such as a number, true
    // or null, shows as its JSON text.
    return value.dump();
}

std::optional<std::string> text(const json& arguments, const char* key) {
    return MCPToolArguments::string(arguments, key);
}

// A short word the agent chose ("left", "TERM", a key name), shown unquoted but made safe.
std::string plain(const json& arguments, const char* key, const std::string& fallback) {
    const auto given = text(arguments, key);
    if (!given) {
        return fallback;
    }
    // Cut after displayable(), so the limit holds for what is really shown, escapes and masks
    // included.
    return std::string(utf8PrefixOfCodePoints(displayable(key, *given), kQuotedCharacters));
}

// The argument quoted for an effect line, or `fallback` when it is absent.
std::string quoted(const json& arguments, const char* key, const std::string& fallback = "") {
    const auto found = arguments.find(key);
    // An explicit null counts as absent and gives the fallback too.
    if (found == arguments.end() || found->is_null()) {
        return fallback;
    }
    return shownValue(key, *found, kQuotedCharacters);
}

// An absent argument shows as "?" unless the caller names the default, so the sentence stays
// complete and the gap is visible.
std::string number(const json& arguments, const char* key, const std::string& fallback = "?") {
    const auto value = MCPToolArguments::number(arguments, key);
    return value ? fmt::format("{}", *value) : fallback;
}

// Tells only how long a text is, for sentences where quoting it would be too much. An absent text
// counts as 0 characters, and only a count of 1 takes the singular.
std::string characters(const json& arguments, const char* key) {
    const size_t count = codePointCount(text(arguments, key).value_or(""));
    return std::to_string(count) + (count == 1 ? " character" : " characters");
}

// The window or application a window tool acts on, as its arguments name it.
std::string windowTarget(const json& arguments) {
    // The most exact name wins: an id comes before an application, and a title alone comes last.
    // With none of them the sentence names the front window.
    if (arguments.contains("window_id")) {
        return "the window " + number(arguments, "window_id");
    }
    if (const auto app = text(arguments, "app_name")) {
        return arguments.contains("window_title")
                   ? "the window " + quoted(arguments, "window_title") + " of " +
                         quoted(arguments, "app_name")
                   : "the first window of " + quoted(arguments, "app_name");
    }
    if (arguments.contains("window_title")) {
        return "the window " + quoted(arguments, "window_title");
    }
    return "the front window";
}

std::string point(const json& arguments, const char* x, const char* y) {
    return "(" + number(arguments, x) + ", " + number(arguments, y) + ")";
}

std::string shellSession(const json& arguments) {
    const std::string action = text(arguments, "action").value_or("list");
    // Brings its own leading space, so a call without a session leaves no double space in the
    // sentences below.
    const std::string session =
        arguments.contains("session") ? " " + quoted(arguments, "session") : "";
    if (action == "start") {
        return "Starts a shell session" + session + " with your rights" +
               (arguments.contains("command") ? ", running " + quoted(arguments, "command") : "");
    }
    if (action == "send") {
        return "Types " + characters(arguments, "input") + " into the shell session" + session;
    }
    if (action == "read") {
        return "Reads what the shell session" + session + " printed";
    }
    if (action == "kill") {
        return "Ends the shell session" + session + " with " + plain(arguments, "signal", "TERM");
    }
    return "Lists the shell sessions";
}

using Effect = std::function<std::string(const json&)>;

// The sentences by tool name, without their final full stop, which effect() adds. The table is a
// function-local static: it is built on the first call, safely even when threads race for it, and
// the returned reference stays valid. A tool missing here gets effect()'s general sentence, so a
// new tool needs an entry to be described by what it does.
const std::map<std::string, Effect, std::less<>>& effects() {
    static const std::map<std::string, Effect, std::less<>> table{
        {"click",
         [](const json& a) {
             const int64_t clicks =
                 MCPToolArguments::wholeNumber(a, "click_count", 1, 100).value_or(1);
             // The count is mentioned only above 1: a click_count of 2 adds " 2 times", while a
             // single click is left unsaid.
             return "Clicks the " + plain(a, "button", "left") + " mouse button" +
                    (clicks > 1 ? " " + std::to_string(clicks) + " times" : "") + " at " +
                    point(a, "x", "y") +
                    (a.contains("window_id") ? " in the window " + number(a, "window_id")
                                             : " on the screen");
         }},
        {"click_element",
         [](const json& a) {
             return "Performs " + plain(a, "action", "AXPress") + " on the " +
                    plain(a, "role", "element") +
                    (a.contains("title") ? " " + quoted(a, "title") : "") + " of " +
                    quoted(a, "app_name", "the front application");
         }},
        {"type_text",
         [](const json& a) { return "Types " + characters(a, "text") + " into the front window"; }},
        {"press_key",
         [](const json& a) {
             std::string keys;
             // Each modifier brings its own plus sign: "cmd" and "shift" with the key "a" read
             // "Presses cmd+shift+a in the front window".
             for (const std::string& modifier : MCPToolArguments::strings(a, "modifiers")) {
                 keys += displayable("modifiers", modifier) + "+";
             }
             return "Presses " + keys + plain(a, "key", "?") + " in the front window";
         }},
        {"mouse_move", [](const json& a) { return "Moves the pointer to " + point(a, "x", "y"); }},
        {"mouse_drag",
         [](const json& a) {
             return "Drags with the " + plain(a, "button", "left") + " mouse button from " +
                    point(a, "from_x", "from_y") + " to " + point(a, "to_x", "to_y");
         }},
        {"mouse_scroll",
         [](const json& a) {
             return "Scrolls the mouse wheel by " + number(a, "delta_y", "0") + " vertically and " +
                    number(a, "delta_x", "0") + " sideways" +
                    (a.contains("x") ? " at " + point(a, "x", "y") : "");
         }},
        {"set_clipboard",
         [](const json& a) { return "Replaces the clipboard with " + characters(a, "text"); }},
        {"get_clipboard",
         [](const json&) { return std::string("Gives the agent the text on the clipboard"); }},
        {"run_shell",
         [](const json& a) {
             return "Runs a shell command with your rights" +
                    (a.contains("working_directory") ? " in " + quoted(a, "working_directory")
                                                     : std::string()) +
                    ": " + quoted(a, "command");
         }},
        {"open_url",
         [](const json& a) { return "Opens " + quoted(a, "url") + " in its application"; }},
        {"activate_app",
         [](const json& a) { return "Brings " + quoted(a, "app_name") + " to the front"; }},
        {"focus_window",
         [](const json& a) { return "Brings " + windowTarget(a) + " to the front"; }},
        {"move_window", [](const json& a) { return "Moves or resizes " + windowTarget(a); }},
        {"tile_window",
         [](const json& a) {
             return "Places " + windowTarget(a) + " on the " + plain(a, "position", "?") +
                    " of the screen";
         }},
        {"click_menu",
         [](const json& a) {
             std::string path;
             for (const std::string& item : MCPToolArguments::strings(a, "menu_path")) {
                 // The arrow goes only between items, so "File" and "Save" give “File → Save”. The
                 // quotation marks surround the whole path, which is why the items are not quoted
                 // singly.
                 path += (path.empty() ? "" : " → ") + displayable("menu_path", item);
             }
             return "Chooses the menu item “" + path + "” of " + quoted(a, "app_name");
         }},
        {"speak", [](const json& a) { return "Speaks " + characters(a, "text") + " aloud"; }},
        {"stop_speaking", [](const json&) { return std::string("Stops the speech under way"); }},
        {"listen",
         [](const json& a) {
             return "Listens to the microphone for " + number(a, "duration", "5") +
                    " seconds and gives the agent what it hears";
         }},
        {"request_permission",
         [](const json& a) { return "Asks for the permission " + quoted(a, "permission"); }},
        {"boost_rate_limit",
         [](const json& a) {
             return "Lifts the limit on actions for " + number(a, "seconds", "20") + " seconds";
         }},
        {"shell_session", shellSession},
        {"launch_app",
         [](const json& a) {
             // When both are given, the path is named and the bundle id is not.
             return "Starts " + (a.contains("path") ? quoted(a, "path") : quoted(a, "bundle_id")) +
                    (a.contains("args") ? " with the arguments " + quoted(a, "args") : "");
         }},
        {"kill_app",
         [](const json& a) {
             // A pid names a single process and is looked at first; a bundle id or a name stands
             // for every instance, and the sentence says so because the reach is much wider.
             const std::string target = a.contains("pid") ? "the process " + number(a, "pid")
                                        : a.contains("bundle_id")
                                            ? "every instance of " + quoted(a, "bundle_id")
                                            : "every instance of " + quoted(a, "name");
             return "Sends " + plain(a, "signal", "TERM") + " to " + target;
         }},
        {"dismiss_dialog",
         [](const json& a) {
             return "Presses " + quoted(a, "button_title", "“OK”") + " on the dialog in front" +
                    (a.contains("app_name") ? " of " + quoted(a, "app_name") : "");
         }},
        {"query_log",
         [](const json& a) {
             return "Reads the log of " +
                    (a.contains("process") ? quoted(a, "process") : std::string("every process")) +
                    " for the last " + number(a, "last_s", "60") + " seconds";
         }},
        {"orvex_run_shortcut",
         [](const json& a) {
             return "Runs the shortcut " +
                    (a.contains("name") ? quoted(a, "name") : "with id " + number(a, "id"));
         }},
        {"orvex_execution_result",
         [](const json&) { return std::string("Reads how a shortcut run ended"); }},
        {"orvex_create_shortcut",
         [](const json& a) {
             return "Adds the shortcut " + quoted(a, "name") + " to your document";
         }},
        {"orvex_update_shortcut_note",
         [](const json& a) {
             return "Replaces the note of the shortcut " +
                    (a.contains("name") ? quoted(a, "name") : "with id " + number(a, "id"));
         }},
        {"orvex_create_action",
         [](const json& a) {
             return "Adds the action " + quoted(a, "name") + " of the kind " +
                    quoted(a, "pluginClass") + " to your document";
         }},
        {"orvex_add_action_to_shortcut",
         [](const json& a) {
             return "Adds the action with id " + number(a, "actionId") +
                    " to the shortcut with id " + number(a, "shortcutId");
         }},
        {"orvex_create_hotkey_trigger",
         [](const json& a) {
             return "Adds a hotkey (key code " + number(a, "keycode") +
                    ") to the shortcut with id " + number(a, "shortcutId");
         }},
        {"orvex_start",
         [](const json&) {
             return std::string("Starts the engine: hotkeys and triggers come on");
         }},
        {"orvex_stop",
         [](const json& a) {
             // Without a name or an id the same tool stops the whole engine, so the two cases get
             // clearly different sentences.
             if (a.contains("name") || a.contains("id")) {
                 return "Stops the runs of the shortcut " +
                        (a.contains("name") ? quoted(a, "name") : "with id " + number(a, "id"));
             }
             return std::string(
                 "Stops the engine and every shortcut run: hotkeys and triggers "
                 "go off");
         }},
        {"orvex_save", [](const json&) { return std::string("Saves your document"); }},
        {"shortcuts_run",
         [](const json& a) { return "Runs the system shortcut " + quoted(a, "name"); }},
        {"shortcuts_view",
         [](const json& a) { return "Opens the system shortcut " + quoted(a, "name"); }},
    };
    return table;
}

}  // namespace

// The way into the recursion, which starts at depth 0. `limit` applies to each string and to each
// array or object, not to the result as a whole, which can be longer.
std::string shownValue(const std::string& key, const json& value, size_t limit) {
    return rendered(key, value, limit, 0);
}

std::string effect(const std::string& tool, const json& arguments) {
    // Static, so that the reference below can be bound to it without copying the arguments.
    // Anything but an object, such as null or an array, is described as a call without arguments.
    static const json none = json::object();
    const json& given = arguments.is_object() ? arguments : none;
    const auto& table = effects();
    if (const auto found = table.find(tool); found != table.end()) {
        return found->second(given) + ".";
    }
    // Even an unknown tool gets a sentence. Its name comes from the caller, so it is made
    // displayable as well.
    return "Runs the tool “" + displayable("", tool) + "”.";
}

// One "name: value" line for each argument: {"x":10,"y":20} gives "x: 10" and "y: 20". Anything
// but an object gives an empty list.
std::vector<std::string> shownArguments(const json& arguments) {
    std::vector<std::string> lines;
    if (!arguments.is_object()) {
        return lines;
    }
    // The object's own order: nlohmann's objects keep their keys sorted.
    for (const auto& [key, value] : arguments.items()) {
        lines.push_back(displayable("", key) + ": " + shownValue(key, value));
    }
    return lines;
}

// One line for each step, numbered from 1, such as "1. mouse_move (x: 10, y: 20)". Anything but an
// array gives an empty list.
std::vector<std::string> shownSteps(const json& steps) {
    std::vector<std::string> lines;
    if (!steps.is_array()) {
        return lines;
    }
    for (size_t index = 0; index < steps.size() && index < kListedSteps; ++index) {
        const json& step = steps[index];
        // A step without a tool name still gets a line, with "?", so the numbers match the places
        // in the batch.
        const std::string tool = MCPToolArguments::string(step, "tool").value_or("?");
        std::string line = std::to_string(index + 1) + ". " + displayable("", tool);
        const auto args = step.find("args");
        // Missing, empty or non-object args leave just the number and the name, without empty
        // brackets.
        if (args != step.end() && args->is_object() && !args->empty()) {
            std::string shown;
            for (const std::string& argument : shownArguments(*args)) {
                shown += (shown.empty() ? "" : ", ") + argument;
            }
            line += " (" + shown + ")";
        }
        lines.push_back(std::move(line));
    }
    // Says how many steps were left out, so a long batch is not taken for a short one: 25 steps
    // give 20 lines and "… and 5 more steps".
    if (steps.size() > kListedSteps) {
        lines.push_back("… and " + std::to_string(steps.size() - kListedSteps) + " more steps");
    }
    return lines;
}

}  // namespace orvex::mcp::MCPApprovalSummary
