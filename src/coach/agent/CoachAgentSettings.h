#pragma once

namespace orvex {

class UserDefaults;

// Whether the user let the coach's agent look at other applications; off until switched on.
namespace CoachAgentSettings {

inline constexpr const char* enabledKey = "orvex.macGuideAgent.enabled";

bool isEnabled(const UserDefaults& defaults);
// Throws UserDefaultsError when the setting cannot be stored.
void setEnabled(UserDefaults& defaults, bool enabled);

}  // namespace CoachAgentSettings

}  // namespace orvex
