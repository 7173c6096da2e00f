#include "coach/agent/CoachAgentSettings.h"

#include <nlohmann/json.hpp>

#include "platform/UserDefaults.h"

namespace orvex::CoachAgentSettings {

bool isEnabled(const UserDefaults& defaults) {
    return defaults.boolValue(enabledKey).value_or(false);
}

void setEnabled(UserDefaults& defaults, bool enabled) {
    defaults.setValue(enabledKey, enabled);
}

}  // namespace orvex::CoachAgentSettings
