#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "model/Launcher.h"
#include "platform/KeyEvent.h"

namespace orvex::testing_hotkeys {

// Short builders for hotkey launchers, so that a table row reads like the user's setup.
inline Launcher hotkeyLauncher(EntityID id, HotkeyTrigger trigger) {
    return {.id = id, .name = "L" + std::to_string(id), .trigger = trigger};
}

inline Launcher tap(EntityID id, HotkeyStroke stroke, bool repeat = false,
                    std::optional<float> repeatDelay = std::nullopt) {
    return hotkeyLauncher(id, {.keycode = stroke.keycode,
                               .modifiers = stroke.modifiers,
                               .repeatEnabled = repeat,
                               .repeatDelay = repeatDelay});
}

inline Launcher hold(EntityID id, HotkeyStroke stroke, float seconds) {
    return hotkeyLauncher(
        id, {.keycode = stroke.keycode, .modifiers = stroke.modifiers, .holdDuration = seconds});
}

inline Launcher onRelease(EntityID id, HotkeyStroke stroke) {
    return hotkeyLauncher(
        id, {.keycode = stroke.keycode, .modifiers = stroke.modifiers, .releaseOnly = true});
}

// A sequence of two or more strokes, built the way the editor stores it: the first stroke, the
// second key and the further strokes.
inline Launcher sequence(EntityID id, std::vector<HotkeyStroke> strokes, bool releaseOnly = false) {
    HotkeyTrigger trigger{.keycode = strokes[0].keycode,
                          .modifiers = strokes[0].modifiers,
                          .releaseOnly = releaseOnly};
    if (strokes.size() > 1) {
        trigger.secondKeycode = strokes[1].keycode;
        trigger.secondModifiers = strokes[1].modifiers;
        trigger.sequenceStrokes.assign(strokes.begin() + 2, strokes.end());
    }
    return hotkeyLauncher(id, trigger);
}

// The hotkey launcher with a time-out of its own between the strokes of its sequence.
inline Launcher waiting(Launcher launcher, double seconds) {
    std::get<HotkeyTrigger>(launcher.trigger).sequenceTimeout = seconds;
    return launcher;
}

inline Launcher notAHotkey(EntityID id) {
    return {.id = id, .name = "date", .trigger = DateTrigger{}};
}

inline constexpr HotkeyStroke ctrlK{KeyCodes::k, KeyFlags::control};
inline constexpr HotkeyStroke cmdK{KeyCodes::k, KeyFlags::command};
inline constexpr HotkeyStroke bareK{KeyCodes::k, 0};
inline constexpr HotkeyStroke bareA{KeyCodes::a, 0};
inline constexpr HotkeyStroke bareV{KeyCodes::v, 0};
inline constexpr HotkeyStroke f5{KeyCodes::f5, 0};

}  // namespace orvex::testing_hotkeys
