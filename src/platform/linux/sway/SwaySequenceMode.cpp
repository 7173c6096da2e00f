/*
 * Works out the commands that turn sway's present mode bindings into the wanted ones. The object
 * remembers what it has already asked for and returns just the difference, so the caller must run
 * each returned batch in order, and call forget() when sway has lost its state. Otherwise later
 * differences start from the wrong set.
 */
#include "platform/linux/sway/SwaySequenceMode.h"

#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/sway/SwayStrokeBindings.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::sway {
namespace {

std::optional<std::string> symbolOf(const SwayKeymap& keymap, int64_t keyCode) {
    const auto keycode = x11::xKeycodeOf(keyCode);
    return keycode ? keymap.symbolName(*keycode) : std::nullopt;
}

}  // namespace

SwaySequenceMode::SwaySequenceMode(const SwayKeymap& keymap) : keymap_(keymap) {
    for (unsigned key : keymap_.typingKeys()) {
        if (const auto keyCode = x11::virtualKeyCodeOf(key)) {
            everyKey_.push_back({*keyCode, 0});
            everyKey_.push_back({*keyCode, KeyFlags::shift});
        }
    }
}

std::vector<std::string> SwaySequenceMode::update(const std::vector<KeyStroke>& continuations) {
    std::vector<std::string> commands;
    if (continuations.empty()) {
        if (entered_) {
            // Leaving keeps bound_ as it is: the bindings stay in sway, and the next sequence
            // sends only what differs.
            commands.push_back("mode default");
            entered_ = false;
        }
        return commands;
    }
    std::set<std::pair<int64_t, uint64_t>> wanted;
    for (const auto& strokes : {everyKey_, continuations}) {
        for (const KeyStroke& stroke : strokes) {
            const uint64_t modifiers = stroke.modifiers & KeyFlags::modifierMask;
            // Strokes without a symbol are dropped here, so whatever enters bound_ has one. The
            // unchecked dereferences of symbolOf below and in clear() rely on this. Masked
            // modifiers also let equal strokes merge in the set.
            if (symbolOf(keymap_, stroke.keyCode)) {
                wanted.insert({stroke.keyCode, modifiers});
            }
        }
    }
    for (const auto& [keyCode, modifiers] : bound_) {
        if (!wanted.contains({keyCode, modifiers})) {
            commands.push_back(
                modeUnbindCommand(kName, {keyCode, modifiers}, *symbolOf(keymap_, keyCode)));
        }
    }
    for (const auto& [keyCode, modifiers] : wanted) {
        if (!bound_.contains({keyCode, modifiers})) {
            commands.push_back(
                modeBindCommand(kName, {keyCode, modifiers}, *symbolOf(keymap_, keyCode)));
        }
    }
    bound_ = std::move(wanted);
    // Entering comes after the bind commands, so the mode is filled before sway switches to it.
    // Later updates in the same sequence skip this step.
    if (!entered_) {
        commands.push_back("mode \"" + std::string(kName) + "\"");
        entered_ = true;
    }
    return commands;
}

std::vector<std::string> SwaySequenceMode::clear() {
    // An empty update yields the command to leave, if the mode is entered, ahead of the unbinding.
    std::vector<std::string> commands = update({});
    for (const auto& [keyCode, modifiers] : bound_) {
        commands.push_back(
            modeUnbindCommand(kName, {keyCode, modifiers}, *symbolOf(keymap_, keyCode)));
    }
    bound_.clear();
    return commands;
}

void SwaySequenceMode::forget() {
    bound_.clear();
    entered_ = false;
}

}  // namespace orvex::sway
