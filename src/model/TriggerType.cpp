/*
 * Maps each trigger kind to its fixed word through a switch that lists every enumerator.
 */
#include "model/TriggerType.h"

namespace orvex {

std::string_view triggerKindName(TriggerKind kind) {
    switch (kind) {
        case TriggerKind::hotkey:
            return "hotkey";
        case TriggerKind::date:
            return "date";
        case TriggerKind::application:
            return "application";
        case TriggerKind::system:
            return "system";
        case TriggerKind::context:
            return "context";
        case TriggerKind::usb:
            return "usb";
        case TriggerKind::calendar:
            return "calendar";
        case TriggerKind::network:
            return "network";
    }
    // Reached only by a value outside the enumerators, such as one made by a cast.
    return "hotkey";
}

}  // namespace orvex
