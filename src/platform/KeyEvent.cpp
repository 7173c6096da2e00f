#include "platform/KeyEvent.h"

#include <fmt/format.h>

namespace orvex {

uint64_t modifierFlagOfKey(int64_t keyCode) {
    switch (keyCode) {
        case KeyCodes::command:
            return KeyFlags::command;
        case KeyCodes::shift:
            return KeyFlags::shift;
        case KeyCodes::capsLock:
            return KeyFlags::capsLock;
        case KeyCodes::option:
            return KeyFlags::option;
        case KeyCodes::control:
            return KeyFlags::control;
        case KeyCodes::function:
            return KeyFlags::secondaryFn;
        default:
            return 0;
    }
}

int64_t keyOfModifierFlag(uint64_t flag) {
    for (int64_t key : {KeyCodes::capsLock, KeyCodes::shift, KeyCodes::control, KeyCodes::option,
                        KeyCodes::command, KeyCodes::function}) {
        if (modifierFlagOfKey(key) == flag) {
            return key;
        }
    }
    return -1;
}

const char* toString(KeyEventType type) {
    switch (type) {
        case KeyEventType::keyDown:
            return "keyDown";
        case KeyEventType::keyUp:
            return "keyUp";
        case KeyEventType::flagsChanged:
            return "flagsChanged";
    }
    return "?";
}

std::string describe(const KeyEvent& event) {
    std::string text =
        fmt::format("{} {} flags={:#x}", toString(event.type), event.keyCode, event.flags);
    if (event.isAutorepeat) {
        text += " autorepeat";
    }
    if (event.isSynthetic) {
        text += " synthetic";
    }
    return text;
}

}  // namespace orvex
