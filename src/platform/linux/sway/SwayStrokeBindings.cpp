/*
 * Writes strokes into sway command text and reads them back from it. The writers and
 * parseBindingCommand share one layout: the marker, a word for the edge, the key code and the
 * modifier flags in decimal. A change to one side must be made to the other. The symbol serves
 * sway's matching alone; the stroke that comes back is taken from the numbers.
 */
#include "platform/linux/sway/SwayStrokeBindings.h"

#include <array>
#include <charconv>
#include <utility>

#include "platform/KeyEvent.h"

namespace orvex::sway {
namespace {

// The trailing space is part of the marker: it separates the edge word when writing and is
// consumed with the prefix when reading.
constexpr std::string_view kMarker = "nop orvex-key ";

// The order here fixes the order of names in a combination, so binding and unbinding the same
// stroke spell it alike.
constexpr std::array<std::pair<uint64_t, std::string_view>, 5> kModifierNames = {{
    {KeyFlags::shift, "Shift"},
    {KeyFlags::control, "Ctrl"},
    {KeyFlags::option, "Mod1"},
    {KeyFlags::command, "Mod4"},
    {KeyFlags::capsLock, "Lock"},
}};

// "Ctrl+Mod1+k": the binding's key combination.
std::string combination(const KeyStroke& stroke, const std::string& symbol) {
    const std::string modifiers = swayModifiersOf(stroke.modifiers);
    return modifiers + (modifiers.empty() ? "" : "+") + symbol;
}

template <typename Number>
std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "40" passes, while "40x", an empty text or a value too
    // large for the type gives nothing.
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::string swayModifiersOf(uint64_t flags) {
    std::string names;
    for (const auto& [flag, name] : kModifierNames) {
        if ((flags & flag) != 0) {
            names += (names.empty() ? "" : "+") + std::string(name);
        }
    }
    return names;
}

std::string bindCommand(const KeyStroke& stroke, const std::string& symbol, bool release) {
    // Only the flags within the mask go into the marker, so a stroke read back carries these and
    // no others.
    const uint64_t modifiers = stroke.modifiers & KeyFlags::modifierMask;
    return std::string("bindsym ") + (release ? "--release " : "--no-repeat ") +
           combination(stroke, symbol) + " " + std::string(kMarker) +
           (release ? "release " : "press ") + std::to_string(stroke.keyCode) + " " +
           std::to_string(modifiers);
}

std::string modeBindCommand(std::string_view mode, const KeyStroke& stroke,
                            const std::string& symbol) {
    return "mode \"" + std::string(mode) + "\" bindsym --no-repeat " + combination(stroke, symbol) +
           " " + std::string(kMarker) + "tap " + std::to_string(stroke.keyCode) + " " +
           std::to_string(stroke.modifiers & KeyFlags::modifierMask);
}

std::string modeUnbindCommand(std::string_view mode, const KeyStroke& stroke,
                              const std::string& symbol) {
    return "mode \"" + std::string(mode) + "\" unbindsym " + combination(stroke, symbol);
}

std::string unbindCommand(const KeyStroke& stroke, const std::string& symbol, bool release) {
    // Press and release are separate bindings, so removing a stroke completely takes two calls,
    // one for each value of release.
    return std::string("unbindsym ") + (release ? "--release " : "") + combination(stroke, symbol);
}

std::optional<BoundStroke> parseBindingCommand(std::string_view command) {
    if (!command.starts_with(kMarker)) {
        return std::nullopt;
    }
    command.remove_prefix(kMarker.size());
    BoundStroke bound;
    if (command.starts_with("press ")) {
        // The lengths removed (6, 8 and 4) are those of the edge words with their space, and must
        // change with them.
        command.remove_prefix(6);
    } else if (command.starts_with("release ")) {
        bound.release = true;
        command.remove_prefix(8);
    } else if (command.starts_with("tap ")) {
        bound.tap = true;
        command.remove_prefix(4);
    } else {
        return std::nullopt;
    }
    // For "press 40 786432" the text left is "40 786432": the space is at index 2, giving key code
    // 40 and modifiers 786432. A third word would stay in the second part and make its number
    // fail.
    const size_t space = command.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const auto keyCode = number<int64_t>(command.substr(0, space));
    const auto modifiers = number<uint64_t>(command.substr(space + 1));
    if (!keyCode || !modifiers) {
        return std::nullopt;
    }
    bound.stroke = {*keyCode, *modifiers};
    return bound;
}

}  // namespace orvex::sway
