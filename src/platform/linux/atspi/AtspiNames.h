#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// The one translation between AT-SPI's vocabulary and the role and action names the rest of the
// system uses, so that an agent's "AXButton" or "AXPress" means the same thing on this desktop.
// Pure functions over AT-SPI's own role and action names ("push button", "click").

// The role name for an AT-SPI role; a multi-line text is a text area. A role without a
// counterpart passes through as "AT-SPI:<name>".
std::string axRoleForAtspiRole(std::string_view atspiRole, bool multiLine = false);

// The action name for an AT-SPI action ("click" -> "AXPress"); unknown actions pass through as
// "AT-SPI:<name>".
std::string axActionForAtspiAction(std::string_view atspiAction);

// The AT-SPI actions that carry out an action name, most specific first: "AXPress" is done by
// "click", "press", "activate" or "jump", whichever the element offers. An "AT-SPI:<name>" name
// stands for that action itself. Empty for names no AT-SPI action carries.
std::vector<std::string> atspiActionsForAxAction(std::string_view axAction);

}  // namespace orvex
