/*
 * Checks how sway's configuration text becomes a list of bindings, and how that list answers
 * whether a key stroke is already in use. parseConfigBindings turns the text into modifier flags
 * plus a key symbol or key code, and ConfigBindingIndex matches strokes against the result with
 * the help of a keymap. Both tests read the same sample, so a line changed there can alter the
 * expectations of both.
 */
#include <gtest/gtest.h>

#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayConfigBindings.h"

namespace orvex::sway {
namespace {

// In the sample Mod4 reads as command, Mod1 as option and Ctrl as control.
constexpr uint64_t kCommand = KeyFlags::command;
constexpr uint64_t kShift = KeyFlags::shift;
constexpr uint64_t kControl = KeyFlags::control;
constexpr uint64_t kOption = KeyFlags::option;

// A configuration with what users' configurations hold: variables, a block of bindings, a
// continued line, comments, a mode, a bar, mouse bindings and bindings by key code.
constexpr const char* kConfig = R"(# sway configuration
set $mod Mod4
set $left h
set $term foot
bindsym $mod+Return exec $term
bindsym --to-code $mod+Shift+q kill
bindsym {
    $mod+$left focus left
    Ctrl+Alt+Delete exit
}
bindsym Ctrl+Mod1+t \
    exec $term
bindcode Ctrl+45 exec true
# bindsym $mod+x exec never
mode "resize" {
    bindsym Ctrl+Mod1+r resize grow width 10px
    bindsym Escape mode "default"
}
bar {
    status_command while date; do sleep 1; done
}
bindsym --whole-window $mod+button4 workspace prev
bindsym Mod2+F5 exec numlocked
)";

TEST(SwayConfigBindingsTest, TheDefaultModesBindingsAreReadWithTheirVariablesExpanded) {
    const std::vector<ConfigBinding> bindings = parseConfigBindings(kConfig);
    // Flattened to pairs so one comparison covers order and content; a binding by code is written
    // as "code 45" to tell it from a symbol.
    std::vector<std::pair<uint64_t, std::string>> read;
    for (const ConfigBinding& binding : bindings) {
        read.emplace_back(binding.flags, binding.keycode
                                             ? "code " + std::to_string(*binding.keycode)
                                             : binding.keysymName);
    }
    // In the order of the text: `$mod+$left` expands to Mod4+h and gives {kCommand, "h"}. The
    // commented line, the resize mode, the bar and the mouse button must add nothing.
    const std::vector<std::pair<uint64_t, std::string>> expected = {
        {kCommand, "Return"},
        {kCommand | kShift, "q"},
        {kCommand, "h"},
        {kControl | kOption, "Delete"},
        {kControl | kOption, "t"},
        {kControl, "code 45"},
        {0, "F5"},
    };
    EXPECT_EQ(read, expected);
    // Mod2 has no flag of its own here, so F5 reads with flags 0 and only this field tells it from
    // a bare F5.
    EXPECT_TRUE(bindings.back().hasOtherModifiers);
}

TEST(SwayConfigBindingsTest, AStrokeIsTakenByABindingOfTheSameKeyAndModifiers) {
    const SwayKeymap keymap;
    const ConfigBindingIndex index(parseConfigBindings(kConfig), keymap);
    struct Case {
        const char* name;
        KeyStroke stroke;
        bool taken;
    };
    // Strokes carry virtual key codes while bindcode carries X ones, so Ctrl+45 has to match
    // KeyCodes::k through the keymap. The refused strokes differ from a binding in modifiers or
    // key, or meet one that does not count.
    const Case cases[] = {
        {"a variable's modifier", {KeyCodes::returnKey, kCommand}, true},
        {"a lower-case symbol matches with Shift", {0x0C /* q */, kCommand | kShift}, true},
        {"a block's binding", {0x04 /* h */, kCommand}, true},
        {"a continued line", {0x11 /* t */, kControl | kOption}, true},
        {"a binding by key code", {KeyCodes::k, kControl}, true},
        {"other modifiers", {KeyCodes::returnKey, kCommand | kShift}, false},
        {"the same modifiers on another key", {KeyCodes::k, kControl | kOption}, false},
        {"a binding of another mode", {0x0F /* r */, kControl | kOption}, false},
        {"a commented binding", {0x07 /* x */, kCommand}, false},
        {"a binding that needs Num Lock", {KeyCodes::f5, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(index.takes(c.stroke), c.taken);
    }
}

}  // namespace
}  // namespace orvex::sway
