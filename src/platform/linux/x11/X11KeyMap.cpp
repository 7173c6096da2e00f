#include "platform/linux/x11/X11KeyMap.h"

#include <X11/X.h>
#include <linux/input-event-codes.h>

#include <array>
#include <utility>

#include "platform/KeyEvent.h"

namespace orvex::x11 {
namespace {

// The evdev offset: X key code = scan code + 8.
constexpr unsigned kEvdevOffset = 8;

struct KeyPair {
    int64_t virtualKey;
    unsigned evdev;
};

// Virtual key codes (ANSI positions) beside the evdev scan codes of the same physical keys.
constexpr std::array kKeys = {
    KeyPair{0x00, 30},  KeyPair{0x01, 31},  KeyPair{0x02, 32},  KeyPair{0x03, 33},
    KeyPair{0x04, 35},  KeyPair{0x05, 34},  KeyPair{0x06, 44},  KeyPair{0x07, 45},
    KeyPair{0x08, 46},  KeyPair{0x09, 47},  KeyPair{0x0A, 86},  KeyPair{0x0B, 48},
    KeyPair{0x0C, 16},  KeyPair{0x0D, 17},  KeyPair{0x0E, 18},  KeyPair{0x0F, 19},
    KeyPair{0x10, 21},  KeyPair{0x11, 20},  KeyPair{0x12, 2},   KeyPair{0x13, 3},
    KeyPair{0x14, 4},   KeyPair{0x15, 5},   KeyPair{0x16, 7},   KeyPair{0x17, 6},
    KeyPair{0x18, 13},  KeyPair{0x19, 10},  KeyPair{0x1A, 8},   KeyPair{0x1B, 12},
    KeyPair{0x1C, 9},   KeyPair{0x1D, 11},  KeyPair{0x1E, 27},  KeyPair{0x1F, 24},
    KeyPair{0x20, 22},  KeyPair{0x21, 26},  KeyPair{0x22, 23},  KeyPair{0x23, 25},
    KeyPair{0x24, 28},  KeyPair{0x25, 38},  KeyPair{0x26, 36},  KeyPair{0x27, 40},
    KeyPair{0x28, 37},  KeyPair{0x29, 39},  KeyPair{0x2A, 43},  KeyPair{0x2B, 51},
    KeyPair{0x2C, 53},  KeyPair{0x2D, 49},  KeyPair{0x2E, 50},  KeyPair{0x2F, 52},
    KeyPair{0x30, 15},  KeyPair{0x31, 57},  KeyPair{0x32, 41},  KeyPair{0x33, 14},
    KeyPair{0x35, 1},   KeyPair{0x36, 126}, KeyPair{0x37, 125}, KeyPair{0x38, 42},
    KeyPair{0x39, 58},  KeyPair{0x3A, 56},  KeyPair{0x3B, 29},  KeyPair{0x3C, 54},
    KeyPair{0x3D, 100}, KeyPair{0x3E, 97},  KeyPair{0x40, 187}, KeyPair{0x41, 83},
    KeyPair{0x43, 55},  KeyPair{0x45, 78},  KeyPair{0x47, 69},  KeyPair{0x48, 115},
    KeyPair{0x49, 114}, KeyPair{0x4A, 113}, KeyPair{0x4B, 98},  KeyPair{0x4C, 96},
    KeyPair{0x4E, 74},  KeyPair{0x4F, 188}, KeyPair{0x50, 189}, KeyPair{0x51, 117},
    KeyPair{0x52, 82},  KeyPair{0x53, 79},  KeyPair{0x54, 80},  KeyPair{0x55, 81},
    KeyPair{0x56, 75},  KeyPair{0x57, 76},  KeyPair{0x58, 77},  KeyPair{0x59, 71},
    KeyPair{0x5A, 190}, KeyPair{0x5B, 72},  KeyPair{0x5C, 73},  KeyPair{0x5D, 124},
    KeyPair{0x5E, 89},  KeyPair{0x5F, 121}, KeyPair{0x60, 63},  KeyPair{0x61, 64},
    KeyPair{0x62, 65},  KeyPair{0x63, 61},  KeyPair{0x64, 66},  KeyPair{0x65, 67},
    KeyPair{0x66, 94},  KeyPair{0x67, 87},  KeyPair{0x68, 93},  KeyPair{0x69, 183},
    KeyPair{0x6A, 186}, KeyPair{0x6B, 184}, KeyPair{0x6D, 68},  KeyPair{0x6E, 127},
    KeyPair{0x6F, 88},  KeyPair{0x71, 185}, KeyPair{0x72, 110}, KeyPair{0x73, 102},
    KeyPair{0x74, 104}, KeyPair{0x75, 111}, KeyPair{0x76, 62},  KeyPair{0x77, 107},
    KeyPair{0x78, 60},  KeyPair{0x79, 109}, KeyPair{0x7A, 59},  KeyPair{0x7B, 105},
    KeyPair{0x7C, 106}, KeyPair{0x7D, 108}, KeyPair{0x7E, 103},
};

constexpr std::array<std::pair<uint64_t, unsigned>, 5> kModifiers = {{
    {KeyFlags::shift, ShiftMask},
    {KeyFlags::control, ControlMask},
    {KeyFlags::option, Mod1Mask},
    {KeyFlags::command, Mod4Mask},
    {KeyFlags::capsLock, LockMask},
}};

}  // namespace

static_assert(kNumLockMask == Mod2Mask && kCapsLockMask == LockMask);

std::optional<unsigned> xKeycodeOf(int64_t virtualKeyCode) {
    for (const KeyPair& key : kKeys) {
        if (key.virtualKey == virtualKeyCode) {
            return key.evdev + kEvdevOffset;
        }
    }
    return std::nullopt;
}

std::optional<int64_t> virtualKeyCodeOf(unsigned xKeycode) {
    for (const KeyPair& key : kKeys) {
        if (key.evdev + kEvdevOffset == xKeycode) {
            return key.virtualKey;
        }
    }
    return std::nullopt;
}

unsigned xModifiersOf(uint64_t flags) {
    unsigned mask = 0;
    for (const auto& [flag, xMask] : kModifiers) {
        if ((flags & flag) != 0) {
            mask |= xMask;
        }
    }
    return mask;
}

uint64_t flagsOf(unsigned xState) {
    uint64_t flags = 0;
    for (const auto& [flag, xMask] : kModifiers) {
        if ((xState & xMask) != 0) {
            flags |= flag;
        }
    }
    return flags;
}

}  // namespace orvex::x11

namespace orvex::x11 {

uint32_t evdevButtonOf(MouseButton button) {
    switch (button) {
        case MouseButton::right:
            return BTN_RIGHT;
        case MouseButton::middle:
            return BTN_MIDDLE;
        case MouseButton::left:
        default:
            return BTN_LEFT;
    }
}

std::vector<KeyStep> keyStepsOf(const KeyEvent& event) {
    if (event.type == KeyEventType::flagsChanged) {
        return {};
    }
    const auto keycode = xKeycodeOf(event.keyCode);
    if (!keycode) {
        throw InputSynthesizerError("no key of a PC keyboard has the key code " +
                                    std::to_string(event.keyCode));
    }
    std::vector<unsigned> modifiers;
    for (uint64_t flag :
         {KeyFlags::shift, KeyFlags::control, KeyFlags::option, KeyFlags::command}) {
        if ((event.flags & flag) != 0 && modifierFlagOfKey(event.keyCode) != flag) {
            if (const auto modifier = xKeycodeOf(keyOfModifierFlag(flag))) {
                modifiers.push_back(*modifier);
            }
        }
    }
    std::vector<KeyStep> steps;
    if (event.type == KeyEventType::keyDown) {
        for (unsigned modifier : modifiers) {
            steps.push_back({modifier, true});
        }
        steps.push_back({*keycode, true});
    } else {
        steps.push_back({*keycode, false});
        for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
            steps.push_back({*it, false});
        }
    }
    return steps;
}

}  // namespace orvex::x11
