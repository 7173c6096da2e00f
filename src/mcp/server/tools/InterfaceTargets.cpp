#include "mcp/server/tools/InterfaceTargets.h"

#include <algorithm>
#include <cctype>

#include "mcp/server/MCPToolResult.h"
#include "platform/DesktopServiceFixes.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex::mcp {
namespace {

std::string lowered(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json();
}

nlohmann::json closedInterfaceFailure() {
    // Clients match on the code; the text names what is missing here and the fix.
    return MCPToolResult::failure("PERMISSION_MISSING",
                                  std::string("Accessibility not available: the AT-SPI "
                                              "accessibility bus does not answer. ") +
                                      desktop_fixes::kAccessibilityBus);
}

}  // namespace

bool containsText(std::string_view text, std::string_view needle) {
    return lowered(text).find(lowered(needle)) != std::string::npos;
}

bool answersTo(const RunningApplication& application, std::string_view name) {
    if (application.name && sameText(*application.name, name)) {
        return true;
    }
    // Its program, desktop id or window class, as a document names it ("mousepad", "XTerm").
    if (namesApplication(name, application.identity())) {
        return true;
    }
    if (!application.path) {
        return false;
    }
    std::string_view file = *application.path;
    file.remove_prefix(std::min(file.size(), file.rfind('/') + 1));
    if (file.ends_with(".desktop")) {
        file.remove_suffix(std::string_view(".desktop").size());
    }
    return !file.empty() && sameText(file, name);
}

std::optional<RunningApplication> applicationNamed(const Workspace& workspace,
                                                   std::string_view name) {
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (answersTo(application, name)) {
            return application;
        }
    }
    return std::nullopt;
}

std::string runningApplicationNames(const Workspace& workspace, bool everyPolicy) {
    std::string names;
    for (const RunningApplication& application : workspace.runningApplications()) {
        if (!application.name ||
            (!everyPolicy && application.activationPolicy != ActivationPolicy::regular)) {
            continue;
        }
        names += (names.empty() ? "" : ", ") + *application.name;
    }
    return names;
}

bool isSecureField(const AccessibilityElement& element) {
    constexpr std::string_view kSecure = "AXSecureTextField";
    const std::string description = lowered(element.roleDescription.value_or(""));
    return element.role == kSecure || element.subrole == kSecure ||
           description.find("secure") != std::string::npos ||
           description.find("password") != std::string::npos;
}

nlohmann::json elementJson(const AccessibilityElement& element) {
    nlohmann::json json = nlohmann::json::object();
    json["role"] = element.role;
    const auto put = [&json](const char* key, const std::optional<std::string>& text) {
        if (text) {
            json[key] = *text;
        }
    };
    put("subrole", element.subrole);
    put("title", element.title);
    put("roleDescription", element.roleDescription);
    put("description", element.description);
    put("identifier", element.identifier);
    if (isSecureField(element)) {
        json["redacted"] = true;
    } else {
        put("value", element.value);
    }
    if (element.frame) {
        json["position"] = {{"x", element.frame->origin.x}, {"y", element.frame->origin.y}};
        json["size"] = {{"width", element.frame->size.width},
                        {"height", element.frame->size.height}};
    }
    json["enabled"] = element.enabled;
    json["focused"] = element.focused;
    if (element.childCount > 0) {
        json["childCount"] = element.childCount;
    }
    return json;
}

nlohmann::json windowJson(const WindowInfo& window) {
    return {{"id", window.id},
            {"app", window.ownerName},
            {"title", optionalText(window.title)},
            {"pid", window.ownerPid},
            {"position", {{"x", window.frame.origin.x}, {"y", window.frame.origin.y}}},
            {"size", {{"width", window.frame.size.width}, {"height", window.frame.size.height}}}};
}

std::optional<nlohmann::json> permissionFailure(const AccessibilityError& error) {
    if (error.code() != AccessibilityErrorCode::apiDisabled) {
        return std::nullopt;
    }
    return closedInterfaceFailure();
}

std::optional<nlohmann::json> permissionFailure(const Accessibility& accessibility) {
    if (accessibility.isTrusted()) {
        return std::nullopt;
    }
    return closedInterfaceFailure();
}

}  // namespace orvex::mcp
