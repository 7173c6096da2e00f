#pragma once

#include <optional>
#include <string>

#include "model/TriggerType.h"

namespace orvex {

// Which launcher trigger types the engine can run, and why a type can't, for the editor.
namespace TriggerRuntime {

bool isWired(TriggerKind kind);
inline bool isWired(const TriggerType& trigger) {
    return isWired(triggerKind(trigger));
}

// The text the editor shows for a trigger type the engine never fires; none for the others.
std::optional<std::string> unavailableReason(TriggerKind kind);
inline std::optional<std::string> unavailableReason(const TriggerType& trigger) {
    return unavailableReason(triggerKind(trigger));
}

}  // namespace TriggerRuntime

}  // namespace orvex
