/*
 * Turns a key stroke into the one integer that holds both the key and its modifiers. The stroke's
 * key code becomes an X key code, the user's keymap names the symbol on it, and xkbcommon parses
 * that name. A range check or the table then gives Qt's code, and the modifier bits are added
 * last. A lookup that finds nothing ends the conversion with nullopt.
 */
#include "platform/linux/kde/KdeShortcutKeys.h"

#include <xkbcommon/xkbcommon.h>

#include "platform/KeyEvent.h"
#include "platform/linux/sway/SwayKeymap.h"
#include "platform/linux/x11/X11KeyMap.h"

namespace orvex::kde {
namespace {

// Qt's modifier bits in a key code.
constexpr int32_t kQtShift = 0x02000000;
constexpr int32_t kQtControl = 0x04000000;
constexpr int32_t kQtAlt = 0x08000000;
constexpr int32_t kQtMeta = 0x10000000;

struct NamedKey {
    uint32_t keysym;
    int32_t qtKey;
};

// The keys outside Latin-1 that hotkeys use.
constexpr NamedKey kNamedKeys[] = {
    {XKB_KEY_Escape, 0x01000000},  {XKB_KEY_Tab, 0x01000001},       {XKB_KEY_BackSpace, 0x01000003},
    {XKB_KEY_Return, 0x01000004},  {XKB_KEY_KP_Enter, 0x01000005},  {XKB_KEY_Insert, 0x01000006},
    {XKB_KEY_Delete, 0x01000007},  {XKB_KEY_Pause, 0x01000008},     {XKB_KEY_Print, 0x01000009},
    {XKB_KEY_Home, 0x01000010},    {XKB_KEY_End, 0x01000011},       {XKB_KEY_Left, 0x01000012},
    {XKB_KEY_Up, 0x01000013},      {XKB_KEY_Right, 0x01000014},     {XKB_KEY_Down, 0x01000015},
    {XKB_KEY_Page_Up, 0x01000016}, {XKB_KEY_Page_Down, 0x01000017}, {XKB_KEY_Menu, 0x01000055},
};

}  // namespace

std::optional<int32_t> qtKeyOfSymbol(uint32_t keysym) {
    // Qt names printable Latin-1 keys by their upper-case code.
    if (keysym >= 0x20 && keysym <= 0x7e) {
        // Only letters change: 'q' is 0x71 and becomes 0x51, while '1' keeps 0x31.
        return keysym >= 'a' && keysym <= 'z' ? static_cast<int32_t>(keysym - 'a' + 'A')
                                              : static_cast<int32_t>(keysym);
    }
    if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35) {
        // Both numberings run without gaps from F1 to F35, so the offset carries over: F5 gives
        // 0x01000030 + 4 = 0x01000034.
        return static_cast<int32_t>(0x01000030 + (keysym - XKB_KEY_F1));
    }
    for (const NamedKey& key : kNamedKeys) {
        if (key.keysym == keysym) {
            return key.qtKey;
        }
    }
    return std::nullopt;
}

std::optional<int32_t> qtShortcutKeyOf(const KeyStroke& stroke, const sway::SwayKeymap& keymap) {
    const auto keycode = x11::xKeycodeOf(stroke.keyCode);
    const auto symbol = keycode ? keymap.symbolName(*keycode) : std::nullopt;
    if (!symbol) {
        return std::nullopt;
    }
    // A name xkbcommon does not know parses to keysym 0, which is in no range and not in the
    // table, so it also ends as nullopt.
    const auto key = qtKeyOfSymbol(xkb_keysym_from_name(symbol->c_str(), XKB_KEYSYM_NO_FLAGS));
    if (!key) {
        return std::nullopt;
    }
    // Key codes from qtKeyOfSymbol stay below 0x02000000, so the modifier bits cannot collide with
    // them: Ctrl+Shift+A is 0x41 | 0x02000000 | 0x04000000 = 0x06000041.
    int32_t code = *key;
    if ((stroke.modifiers & KeyFlags::shift) != 0) {
        code |= kQtShift;
    }
    if ((stroke.modifiers & KeyFlags::control) != 0) {
        code |= kQtControl;
    }
    if ((stroke.modifiers & KeyFlags::option) != 0) {
        code |= kQtAlt;
    }
    if ((stroke.modifiers & KeyFlags::command) != 0) {
        code |= kQtMeta;
    }
    return code;
}

}  // namespace orvex::kde
