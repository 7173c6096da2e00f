/*
 * Converts key strokes to and from text such as "Ctrl+G then F5", with an optional "hold" and a
 * duration around them. Reading trims the input, takes off the hold part, splits the rest at "
 * then " and passes each piece to readStroke, which strips modifiers and looks up the key. The
 * first piece that cannot be read ends the reading with a problem text.
 */
#include "authoring/KeyNotation.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <regex>

#include "model/KeyCodeMap.h"

namespace orvex::readable {
namespace {

// One spelling of a modifier and the flag it sets; several spellings may share a flag. Words are
// in lower case because readStroke compares them with lowered input.
struct ModifierWord {
    const char* word;
    uint64_t bit;
};

// The words chordText writes, and the other names people give the same keys.
constexpr std::array kModifierWords = {
    ModifierWord{"caps lock", kModifierCapsLock}, ModifierWord{"ctrl", kModifierControl},
    ModifierWord{"control", kModifierControl},    ModifierWord{"alt", kModifierOption},
    ModifierWord{"option", kModifierOption},      ModifierWord{"shift", kModifierShift},
    ModifierWord{"super", kModifierCommand},      ModifierWord{"meta", kModifierCommand},
    ModifierWord{"win", kModifierCommand},        ModifierWord{"command", kModifierCommand},
};

std::string lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Removes spaces at both ends, but not tabs or line breaks.
std::string trimmed(const std::string& text) {
    const size_t begin = text.find_first_not_of(' ');
    if (begin == std::string::npos) {
        return "";
    }
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

std::optional<int64_t> keyCodeNamed(const std::string& name) {
    if (auto code = KeyCodeMap::keyCode(name)) {
        return code;
    }
    // Codes without a name are written "Key 123".
    static const std::regex numbered("[Kk]ey ([0-9]{1,5})");
    std::smatch match;
    if (std::regex_match(name, match, numbered)) {
        const int64_t code = std::stoll(match[1]);
        // Five digits can exceed the largest key code, so the value is checked after parsing.
        if (code <= kMaxKeyCode) {
            return code;
        }
    }
    return std::nullopt;
}

// Strips modifier prefixes until a full pass finds none, so they may come in any order:
// "Shift+Ctrl+G" loses "Shift+" and "Ctrl+" and leaves "G". Repeating a modifier sets the same bit
// again.
std::optional<HotkeyStroke> readStroke(std::string text, std::string& problem) {
    HotkeyStroke stroke;
    for (bool found = true; found;) {
        found = false;
        for (const ModifierWord& modifier : kModifierWords) {
            const std::string prefix = std::string(modifier.word) + "+";
            // The text must be longer than the prefix so that something remains as the key.
            // "Ctrl+" alone is therefore not stripped and is looked up as a key name.
            if (text.size() > prefix.size() && lower(text.substr(0, prefix.size())) == prefix) {
                stroke.modifiers |= modifier.bit;
                text = text.substr(prefix.size());
                found = true;
            }
        }
    }
    const std::optional<int64_t> code = keyCodeNamed(trimmed(text));
    if (!code) {
        problem = "'" + text + "' is not a key name (such as G, F5, Space, Return, Left)";
        return std::nullopt;
    }
    stroke.keycode = *code;
    return stroke;
}

}  // namespace

std::string keyNotationText(const KeyNotation& keys) {
    std::string text;
    for (const HotkeyStroke& stroke : keys.strokes) {
        text += (text.empty() ? "" : " then ") +
                KeyCodeMap::chordText(stroke.keycode, stroke.modifiers);
    }
    // The duration is written in seconds, whichever unit it was read in.
    if (keys.holdDuration) {
        text = "hold " + text + " " + fmt::format("{}s", *keys.holdDuration);
    }
    return text;
}

KeyNotationReading readKeyNotation(const std::string& input) {
    KeyNotationReading reading;
    KeyNotation keys;
    std::string text = trimmed(input);
    if (lower(text.substr(0, 5)) == "hold ") {
        static const std::regex held(
            "(.*\\S)\\s+([-+]?[0-9]*\\.?[0-9]+(?:[eE][-+]?[0-9]+)?)\\s*(s|ms)");
        std::smatch match;
        if (!std::regex_match(text, match, held)) {
            reading.problem = "a held key needs its time: hold Ctrl+Alt+H 1s";
            return reading;
        }
        const std::string number = match[2];
        // Durations are stored in seconds, so "500ms" becomes 0.5.
        keys.holdDuration = match[3] == "ms" ? std::strtof(number.c_str(), nullptr) / 1000
                                             : std::strtof(number.c_str(), nullptr);
        text = trimmed(match[1].str().substr(5));
    }
    size_t start = 0;
    while (true) {
        // Searching a lowered copy accepts "Then" as well, while the pieces are cut from the
        // original text at the same positions.
        const size_t next = lower(text).find(" then ", start);
        std::optional<HotkeyStroke> stroke =
            readStroke(trimmed(text.substr(start, next == std::string::npos ? next : next - start)),
                       reading.problem);
        if (!stroke) {
            return reading;
        }
        keys.strokes.push_back(*stroke);
        if (next == std::string::npos) {
            break;
        }
        // 6 is the length of " then ": in "G then F5" the separator is found at 1 and the next
        // piece starts at 7.
        start = next + 6;
    }
    // The keys are handed over once every stroke has been read, so a failed reading carries a
    // problem and no partial keys.
    reading.keys = std::move(keys);
    return reading;
}

}  // namespace orvex::readable
