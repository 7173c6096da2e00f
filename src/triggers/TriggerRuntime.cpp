/*
 * Two switches over the trigger kind answer whether it can fire and, if not, which text explains
 * it; a kind that is false in the first needs its own text in the second.
 */
#include "triggers/TriggerRuntime.h"

namespace orvex::TriggerRuntime {

bool isWired(TriggerKind kind) {
    switch (kind) {
        case TriggerKind::hotkey:
        case TriggerKind::date:
        case TriggerKind::application:
        case TriggerKind::system:
        case TriggerKind::context:
        case TriggerKind::network:
            return true;
        case TriggerKind::usb:
        case TriggerKind::calendar:
            return false;
    }
    // Reached only by a value outside the listed kinds, such as a cast integer.
    return false;
}

std::optional<std::string> unavailableReason(TriggerKind kind) {
    switch (kind) {
        case TriggerKind::usb:
            return "USB device triggers are not yet supported in Orvex Pro 2.0.";
        case TriggerKind::calendar:
            return "Calendar triggers are not yet supported in Orvex Pro 2.0.";
        default:
            return std::nullopt;
    }
}

}  // namespace orvex::TriggerRuntime
