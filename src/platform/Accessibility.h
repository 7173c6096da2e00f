#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Geometry.h"

namespace orvex {

// The failures of the accessibility interface, with the numeric codes that tools quote to users
// ("'AXPress' failed (AXError -25204)").
enum class AccessibilityErrorCode : int {
    failure = -25200,
    illegalArgument = -25201,
    invalidElement = -25202,
    cannotComplete = -25204,
    attributeUnsupported = -25205,
    actionUnsupported = -25206,
    notImplemented = -25208,
    apiDisabled = -25211,
    noValue = -25212,
};

class AccessibilityError : public std::runtime_error {
  public:
    AccessibilityError(AccessibilityErrorCode code, const std::string& message)
        : std::runtime_error(message), code_(code) {}
    AccessibilityErrorCode code() const { return code_; }
    int numericCode() const { return static_cast<int>(code_); }

  private:
    AccessibilityErrorCode code_;
};

// Names an element of another application's interface while it exists. A stale identifier makes
// every call throw invalidElement.
using ElementId = uint64_t;

// What an element says about itself. Absent texts are nothing, never empty strings.
struct AccessibilityElement {
    ElementId id = 0;
    int32_t pid = 0;
    std::string role{};  // "AXButton", "AXWindow", "AXApplication"...
    std::optional<std::string> subrole{};
    std::optional<std::string> roleDescription{};
    std::optional<std::string> title{};
    std::optional<std::string> value{};
    std::optional<std::string> description{};
    std::optional<std::string> identifier{};
    std::optional<std::string> help{};
    std::optional<Rect> frame{};
    bool enabled = true;
    bool focused = false;
    // "AXPress", "AXShowMenu", "AXRaise"...
    std::vector<std::string> actions{};
    size_t childCount = 0;
    // Attributes beyond the members above, by name ("AXEnhancedUserInterface": true).
    std::map<std::string, nlohmann::json> attributes{};
    bool operator==(const AccessibilityElement&) const = default;
};

// Reads and drives other applications' interfaces through the system's accessibility tree. Every
// call other than the trust queries needs the process to be trusted, else it throws apiDisabled.
// Safe from any thread.
class Accessibility {
  public:
    virtual ~Accessibility() = default;

    // Whether the user has allowed this process to use the accessibility interface.
    virtual bool isTrusted() const = 0;
    // Shows the system's request for the permission (or the settings page) when not yet trusted;
    // returns whether the process is trusted now. The answer, if any, comes later.
    virtual bool promptForTrust() = 0;

    // The root element (role "AXApplication") of a running application.
    virtual std::optional<ElementId> applicationElement(int32_t pid) = 0;
    virtual AccessibilityElement element(ElementId element) = 0;
    virtual std::vector<ElementId> children(ElementId element) = 0;
    virtual std::optional<ElementId> parent(ElementId element) = 0;
    // The window that contains the element (the element itself when it is a window).
    virtual std::optional<ElementId> window(ElementId element) = 0;
    // The deepest element under the point, in the front-most window that covers it.
    virtual std::optional<ElementId> elementAtPoint(Point point) = 0;
    // The element with the keyboard focus, in the front application or the given one.
    virtual std::optional<ElementId> focusedElement() = 0;
    virtual std::optional<ElementId> focusedElement(int32_t pid) = 0;
    // The application's menu bar; its children are the menus, and theirs the items.
    virtual std::optional<ElementId> menuBar(int32_t pid) = 0;

    // Throws actionUnsupported when the element does not list the action.
    virtual void performAction(ElementId element, const std::string& action) = 0;
    virtual void setValue(ElementId element, const std::string& value) = 0;
    // Any other attribute: "AXPosition" and "AXSize" as {"x", "y"} and {"width", "height"}
    // objects, "AXEnhancedUserInterface" and "AXFocused" as booleans.
    virtual void setAttribute(ElementId element, const std::string& name,
                              const nlohmann::json& value) = 0;
};

}  // namespace orvex
