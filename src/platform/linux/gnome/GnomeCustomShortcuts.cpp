/*
 * Translates a key stroke into the texts GNOME needs for a shortcut, and reads the stroke back
 * from the shortcut's name or path. The id made by shortcutIdOf is the core: customShortcutPath
 * wraps it in the settings folder, and the two parsing functions undo these steps in reverse,
 * giving nothing for text of another shape. The accelerator, portal trigger and readable name are
 * built from one modifier table and are not parsed back here.
 */
#include "platform/linux/gnome/GnomeCustomShortcuts.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/KeyEvent.h"

namespace orvex::gnome {
namespace {

// The closing slash matters: the id is appended directly, and parsing cuts off exactly this
// length.
constexpr std::string_view kFolder =
    "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/";
// Marks a shortcut as Orvex's. Names stored under a different prefix would no longer be
// recognised.
constexpr std::string_view kPrefix = "orvex-";

struct ModifierNames {
    uint64_t flag;
    std::string_view accelerator;
    std::string_view readable;
    std::string_view portal;
};
// The order here is the order of modifiers in all three texts, whatever way the stroke was
// pressed. The portal form carries its own "+", while customShortcutName adds one to the readable
// form.
constexpr std::array<ModifierNames, 4> kModifiers = {{
    {KeyFlags::control, "<Control>", "Ctrl", "CTRL+"},
    {KeyFlags::option, "<Alt>", "Alt", "ALT+"},
    {KeyFlags::shift, "<Shift>", "Shift", "SHIFT+"},
    {KeyFlags::command, "<Super>", "Super", "LOGO+"},
}};

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first foreign character, so the end is checked as well:
    // "40x" is refused rather than read as 40. A number too large for the type is refused through
    // the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Single quotes, as the settings daemon's parser (a POSIX shell's) reads them.
std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote can't be escaped inside single quotes, so it closes them, adds an escaped quote
        // and reopens them: it's becomes 'it'\''s'.
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return out + "'";
}

}  // namespace

std::string shortcutIdOf(const KeyStroke& stroke) {
    // Masked so that flags other than modifiers can't give the same chord a second id.
    return std::string(kPrefix) + std::to_string(stroke.keyCode) + "-" +
           std::to_string(stroke.modifiers & KeyFlags::modifierMask);
}

std::optional<KeyStroke> strokeOfShortcutId(std::string_view name) {
    if (!name.starts_with(kPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    // For "orvex-40-786432" the rest is "40-786432": the dash at 2 separates 40 from 786432. A
    // further dash lands in the second number and makes it fail.
    const size_t dash = name.find('-');
    if (dash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto keyCode = number<int64_t>(name.substr(0, dash));
    const auto modifiers = number<uint64_t>(name.substr(dash + 1));
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    return KeyStroke{*keyCode, *modifiers};
}

std::string customShortcutPath(const KeyStroke& stroke) {
    return std::string(kFolder) + shortcutIdOf(stroke) + "/";
}

std::optional<KeyStroke> strokeOfCustomShortcutPath(std::string_view path) {
    if (!path.starts_with(kFolder) || !path.ends_with('/')) {
        return std::nullopt;
    }
    // The extra 1 drops the closing slash. For the bare folder the length wraps to the maximum,
    // but substr then starts at the very end and gives an empty name, which is refused.
    return strokeOfShortcutId(path.substr(kFolder.size(), path.size() - kFolder.size() - 1));
}

std::string portalTriggerOf(const KeyStroke& stroke, const std::string& symbol) {
    std::string trigger;
    for (const ModifierNames& modifier : kModifiers) {
        if ((stroke.modifiers & modifier.flag) != 0) {
            trigger += modifier.portal;
        }
    }
    return trigger + symbol;
}

std::string gnomeAcceleratorOf(const KeyStroke& stroke, const std::string& symbol) {
    std::string accelerator;
    for (const ModifierNames& modifier : kModifiers) {
        if ((stroke.modifiers & modifier.flag) != 0) {
            accelerator += modifier.accelerator;
        }
    }
    return accelerator + symbol;
}

std::string customShortcutName(const KeyStroke& stroke, const std::string& symbol) {
    std::string chord;
    for (const ModifierNames& modifier : kModifiers) {
        if ((stroke.modifiers & modifier.flag) != 0) {
            chord += std::string(modifier.readable) + "+";
        }
    }
    return "Orvex hotkey " + chord + symbol;
}

std::string handOffCommand(const std::string& orvexProgram, const std::string& dataHome,
                           const KeyStroke& stroke) {
    // Quoting keeps a path with spaces as one word. The modifiers are masked as in shortcutIdOf,
    // so command and id carry the same two numbers.
    return quoted(orvexProgram) + " hotkey --data-home " + quoted(dataHome) + " " +
           std::to_string(stroke.keyCode) + " " +
           std::to_string(stroke.modifiers & KeyFlags::modifierMask);
}

}  // namespace orvex::gnome
