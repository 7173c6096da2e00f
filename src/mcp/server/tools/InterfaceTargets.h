#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Accessibility.h"
#include "platform/WindowServer.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

// What the screen, window and blocker tools share: how an agent names an application, how an
// element or a window is written out, and the failure every interface tool gives when the
// accessibility interface is closed to this process.

// Whether `needle` occurs in `text`, ignoring letter case (ASCII); an empty needle always does.
bool containsText(std::string_view text, std::string_view needle);

// Whether the application answers to `name`, ignoring letter case: its desktop entry's name, its
// executable (or desktop entry file) without folder and ".desktop", or anything else a document
// may name it by (namesApplication: its program, desktop id or window class).
bool answersTo(const RunningApplication& application, std::string_view name);

// The first running application that answers to `name`.
std::optional<RunningApplication> applicationNamed(const Workspace& workspace,
                                                   std::string_view name);

// The names of the running applications, joined by ", "; only the regular ones unless
// `everyPolicy`.
std::string runningApplicationNames(const Workspace& workspace, bool everyPolicy);

// A secure text field never reports its value: by role or subrole, or by a role description
// that says "secure" or "password".
bool isSecureField(const AccessibilityElement& element);

// The element's members that are present ("role", "title", "value", "position", "size"...); a
// secure field carries "redacted": true instead of its value.
nlohmann::json elementJson(const AccessibilityElement& element);

// A window as get_windows lists it: "id", "app", "title", "pid", "position", "size".
nlohmann::json windowJson(const WindowInfo& window);

// The failure of any interface tool whose request met a closed accessibility interface, or
// nothing for other accessibility errors.
std::optional<nlohmann::json> permissionFailure(const AccessibilityError& error);
// The same failure when the interface is closed to this process now, else nothing. Some
// backends answer an untrusted caller with no elements rather than an error, which would read
// as an empty interface.
std::optional<nlohmann::json> permissionFailure(const Accessibility& accessibility);

}  // namespace orvex::mcp
