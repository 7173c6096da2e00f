#pragma once

namespace orvex::testing {

// A document with one shortcut, "Chord", fired by Control+Option+K (virtual key 40, flags
// 0x40000 | 0x80000), for the tests that press that chord on a real desktop.
inline constexpr const char* kChordDocument = R"({
  "actions": [{"id": 1, "name": "Wait", "pluginClass": "PauseShortcut",
               "params": {"actionType": 0, "seconds": 0}}],
  "shortcuts": [{"id": 1, "name": "Chord", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Keys",
                 "trigger": {"type": "hotkey", "keycode": 40, "modifiers": 786432}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

// Control+Option+K types a line into the focused window, key by key.
inline constexpr const char* kTypingDocument = R"({
  "actions": [{"id": 1, "name": "Type", "pluginClass": "KeyboardShortcut",
               "params": {"text": "typed by orvexd", "usePaste": false}}],
  "shortcuts": [{"id": 1, "name": "Typist", "actions": [{"id": 1}],
                 "launchers": [{"id": 1, "isEnabled": true}]}],
  "launchers": [{"id": 1, "name": "Keys",
                 "trigger": {"type": "hotkey", "keycode": 40, "modifiers": 786432}}],
  "nextIDs": {"actions": 2, "shortcuts": 2, "launchers": 2}
})";

}  // namespace orvex::testing
