/*
 * Turns the text of a sway configuration into the list of chords its default mode binds, then
 * answers whether a given stroke is among them. The text is cut into logical lines and each line
 * into words; one pass over them tracks the open blocks and the variables, so a variable counts
 * only for lines after its set. Each binding is reduced to modifier bits plus a key code or a
 * symbol name, and the command it runs is dropped. Symbol names are resolved through the keymap
 * only when a stroke is asked about.
 */
#include "platform/linux/sway/SwayConfigBindings.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <map>
#include <utility>

#include "platform/KeyEvent.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::sway {
namespace {

// sway's modifier names, as its keyboard code knows them.
constexpr std::array<std::pair<std::string_view, uint64_t>, 12> kModifiers = {{
    {"shift", KeyFlags::shift},
    {"lock", KeyFlags::capsLock},
    {"control", KeyFlags::control},
    {"ctrl", KeyFlags::control},
    {"mod1", KeyFlags::option},
    {"alt", KeyFlags::option},
    {"mod4", KeyFlags::command},
    {"super", KeyFlags::command},
    // Modifiers no stroke has: a binding with them never takes a stroke's chord.
    {"mod2", 0},
    {"mod3", 0},
    {"mod5", 0},
    {"group", 0},
}};

std::string lowered(std::string_view text) {
    std::string lower(text);
    // tolower() is undefined for negative values, which a plain char above 127 can have, so each
    // character goes through unsigned char.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Splits a line into words the way sway's parser does for these commands: blanks separate,
// quotes group.
std::vector<std::string> words(std::string_view line) {
    std::vector<std::string> result;
    std::string current;
    char quote = 0;
    bool inWord = false;
    for (char c : line) {
        // Inside quotes only the same quote character closes, so blanks and the other kind of
        // quote are kept as text.
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else {
                current += c;
            }
        } else if (c == '"' || c == '\'') {
            // A quote does not end a word: a"b c"d gives the single word ab cd. Setting inWord
            // here also lets an empty pair of quotes yield an empty word.
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                result.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is built.
                current.clear();
                inWord = false;
            }
        } else {
            current += c;
            inWord = true;
        }
    }
    if (inWord) {
        result.push_back(std::move(current));
    }
    return result;
}

// The configuration's logical lines: continuations joined, comments and blanks dropped.
std::vector<std::string> logicalLines(std::string_view config) {
    std::vector<std::string> lines;
    std::string pending;
    size_t start = 0;
    // With <= the text after the last newline is seen even when it is empty; start then becomes
    // size + 1 and the loop ends.
    while (start <= config.size()) {
        size_t end = config.find('\n', start);
        if (end == std::string_view::npos) {
            end = config.size();
        }
        std::string_view line = config.substr(start, end - start);
        start = end + 1;
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || line[first] == '#') {
            // After a continuation, a blank or comment line counts as an empty last piece and
            // completes the pending line instead of being skipped.
            if (pending.empty()) {
                continue;
            }
            line = {};
        } else {
            line = line.substr(first);
            while (!line.empty() &&
                   (line.back() == ' ' || line.back() == '\t' || line.back() == '\r')) {
                line.remove_suffix(1);
            }
        }
        // Trailing blanks are already gone, so a backslash followed by blanks still continues the
        // line. A blank takes its place, which keeps this line's last word apart from the next
        // line's first.
        if (!line.empty() && line.back() == '\\') {
            pending += std::string(line.substr(0, line.size() - 1)) + " ";
            continue;
        }
        lines.push_back(pending + std::string(line));
        pending.clear();
    }
    return lines;
}

// "$mod+Shift+q" with the variables set so far replaced, the longest name first as sway does.
std::string expanded(const std::string& text, const std::map<std::string, std::string>& variables) {
    std::string result;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '$') {
            const std::pair<const std::string, std::string>* best = nullptr;
            // With $mod and $mod2 both set, the text $mod2+q matches both names, and the longer
            // one must win or the result would be the value of $mod followed by 2+q.
            for (const auto& variable : variables) {
                if (text.compare(i, variable.first.size(), variable.first) == 0 &&
                    (best == nullptr || variable.first.size() > best->first.size())) {
                    best = &variable;
                }
            }
            if (best != nullptr) {
                // The inserted value is not scanned again: variables inside it were replaced when
                // it was set.
                result += best->second;
                i += best->first.size();
                continue;
            }
        }
        // A dollar sign that starts no known name is copied as it stands.
        result += text[i++];
    }
    return result;
}

// One binding's words after "bindsym"/"bindcode" (flags, then the combination, then the
// command); nothing for a binding that takes no key (a mouse button).
std::optional<ConfigBinding> bindingOf(const std::vector<std::string>& arguments, bool byCode) {
    size_t index = 0;
    while (index < arguments.size() && arguments[index].starts_with("--")) {
        ++index;
    }
    if (index >= arguments.size()) {
        return std::nullopt;
    }
    ConfigBinding binding;
    std::string_view combination = arguments[index];
    std::string_view key;
    // Takes modifiers off the front until a part is not one. Mod4+Shift+q sets command, then
    // shift, and leaves q as the key. In Ctrl++ a lone plus sign is left after the first step; the
    // part before it is empty, hence no modifier, and the key becomes +.
    while (true) {
        const size_t plus = combination.find('+');
        const std::string_view part =
            plus == std::string_view::npos ? combination : combination.substr(0, plus);
        const std::string name = lowered(part);
        const auto modifier = std::find_if(kModifiers.begin(), kModifiers.end(),
                                           [&name](const auto& m) { return m.first == name; });
        if (plus == std::string_view::npos || modifier == kModifiers.end()) {
            // The last part is the key; "Ctrl++" would name the plus key itself.
            key = combination;
            break;
        }
        binding.flags |= modifier->second;
        // A modifier with the value 0 adds no bit, so Mod5+q would look like plain q; this mark
        // keeps the two apart.
        binding.hasOtherModifiers = binding.hasOtherModifiers || modifier->second == 0;
        combination.remove_prefix(plus + 1);
    }
    const std::string lowerKey = lowered(key);
    if (lowerKey.starts_with("button") || lowerKey.starts_with("btn_")) {
        return std::nullopt;
    }
    if (byCode) {
        unsigned code = 0;
        // The whole text must be a decimal number that fits: 38 is taken, while 38x stops before
        // the end and is dropped, as is a number too large for unsigned.
        const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), code);
        if (error != std::errc() || end != key.data() + key.size()) {
            return std::nullopt;
        }
        binding.keycode = code;
    } else {
        binding.keysymName = std::string(key);
    }
    return binding;
}

}  // namespace

std::vector<ConfigBinding> parseConfigBindings(std::string_view config) {
    std::vector<ConfigBinding> bindings;
    std::map<std::string, std::string> variables;
    // The blocks open around the current line: "mode" (whose bindings belong to another mode),
    // "bindsym"/"bindcode" (whose lines are bindings) or any other.
    std::vector<std::string> blocks;
    // Searches the whole stack, so a block nested inside a mode block still belongs to that mode.
    const auto inOtherMode = [&blocks] {
        return std::find(blocks.begin(), blocks.end(), "mode") != blocks.end();
    };
    for (const std::string& line : logicalLines(config)) {
        std::vector<std::string> parts = words(line);
        if (parts.empty()) {
            continue;
        }
        if (parts.front() == "}") {
            if (!blocks.empty()) {
                blocks.pop_back();
            }
            continue;
        }
        if (parts.back() == "{") {
            // Only the first word is needed later: a line such as bindsym --locked { is remembered
            // as bindsym.
            blocks.push_back(parts.front());
            continue;
        }
        // Comes before the mode check, so a variable set inside a mode block is known to the lines
        // after it too. The value is expanded now, with what is set so far; changing one of its
        // variables later does not alter it.
        if (parts.front() == "set" && parts.size() >= 3 && parts[1].starts_with("$")) {
            std::string value;
            for (size_t i = 2; i < parts.size(); ++i) {
                value += (i > 2 ? " " : "") + parts[i];
            }
            variables[parts[1]] = expanded(value, variables);
            continue;
        }
        if (inOtherMode()) {
            continue;
        }
        for (std::string& part : parts) {
            // Expanding after the split keeps a value that contains blanks within one word.
            part = expanded(part, variables);
        }
        // Inside a "bindsym {" block each line is a binding without the command word.
        std::string command = blocks.empty() ? "" : blocks.back();
        if (command != "bindsym" && command != "bindcode") {
            command = parts.front();
            // bindingOf() expects the words after the command word.
            parts.erase(parts.begin());
        }
        if (command != "bindsym" && command != "bindcode") {
            continue;
        }
        if (auto binding = bindingOf(parts, command == "bindcode")) {
            bindings.push_back(std::move(*binding));
        }
    }
    return bindings;
}

ConfigBindingIndex::ConfigBindingIndex(std::vector<ConfigBinding> bindings,
                                       const SwayKeymap& keymap)
    : bindings_(std::move(bindings)), keymap_(keymap) {}

bool ConfigBindingIndex::takes(const KeyStroke& stroke) const {
    const auto keycode = x11::xKeycodeOf(stroke.keyCode);
    // A key without an X key code can match neither kind of binding.
    if (!keycode) {
        return false;
    }
    // Other bits are masked off because the chords are compared for equality: a binding of Shift+q
    // does not take Ctrl+Shift+q.
    const uint64_t flags = stroke.modifiers & KeyFlags::modifierMask;
    for (const ConfigBinding& binding : bindings_) {
        if (binding.flags != flags || binding.hasOtherModifiers) {
            continue;
        }
        if (binding.keycode ? *binding.keycode == *keycode
                            : keymap_.produces(*keycode, binding.keysymName)) {
            return true;
        }
    }
    return false;
}

}  // namespace orvex::sway
