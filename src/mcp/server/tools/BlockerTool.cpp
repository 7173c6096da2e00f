#include "mcp/server/tools/BlockerTool.h"

#include <algorithm>
#include <array>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/InterfaceTargets.h"
#include "platform/AccessibilityTree.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex::mcp {
namespace {

// Applications whose windows ask the user something before anything else goes on: the system
// agents of other desktops, the polkit authentication agents and the crash reporters of this one.
constexpr std::array<std::string_view, 14> kSystemAgents{
    "UserNotificationCenter",
    "NotificationCenter",
    "Problem Reporter",
    "polkit-gnome-authentication-agent-1",
    "polkit-kde-authentication-agent-1",
    "polkit-mate-authentication-agent-1",
    "lxpolkit",
    "lxqt-policykit-agent",
    "xfce-polkit",
    "mate-polkit",
    "apport-gtk",
    "drkonqi",
    "gnome-abrt",
    "abrt-applet",
};

// A dialog's buttons lie a few levels below its window (a box, a button row).
constexpr size_t kDialogDepth = 10;
constexpr size_t kDialogChildren = 100;

}  // namespace

BlockerTool::BlockerTool(std::shared_ptr<Workspace> workspace,
                         std::shared_ptr<WindowServer> windowServer,
                         std::shared_ptr<Accessibility> accessibility, pid_t ownPid)
    : workspace_(std::move(workspace)),
      windowServer_(std::move(windowServer)),
      accessibility_(std::move(accessibility)),
      ownPid_(ownPid) {}

bool BlockerTool::isSystemAgent(std::string_view name) {
    return std::any_of(kSystemAgents.begin(), kSystemAgents.end(),
                       [name](std::string_view agent) { return sameText(agent, name); });
}

bool BlockerTool::ownerAnswersTo(const WindowInfo& window, std::string_view name) const {
    if (sameText(window.ownerName, name)) {
        return true;
    }
    for (const RunningApplication& application : workspace_->runningApplications()) {
        if (application.pid == window.ownerPid && answersTo(application, name)) {
            return true;
        }
    }
    return false;
}

std::vector<WindowInfo> BlockerTool::blockers() const {
    std::vector<WindowInfo> found;
    for (const WindowInfo& window : windowServer_->windows(true)) {
        if (window.ownerPid == ownPid_) {
            continue;
        }
        const bool agent =
            isSystemAgent(window.ownerName) ||
            std::any_of(kSystemAgents.begin(), kSystemAgents.end(),
                        [&](std::string_view name) { return ownerAnswersTo(window, name); });
        if (window.isModalDialog || agent) {
            found.push_back(window);
        }
    }
    return found;
}

std::optional<ElementId> BlockerTool::windowElement(const WindowInfo& window) const {
    const auto application = accessibility_->applicationElement(window.ownerPid);
    if (!application) {
        return std::nullopt;
    }
    for (const ElementId child : accessibility_->children(*application)) {
        const AccessibilityElement element = accessibility_->element(child);
        if (element.role == "AXWindow" && element.title == window.title) {
            return child;
        }
    }
    return std::nullopt;
}

std::vector<AccessibilityElement> BlockerTool::buttons(ElementId window) const {
    std::vector<AccessibilityElement> found;
    for (const AccessibilityTreeNode& node :
         accessibilityTree(*accessibility_, window, kDialogDepth, kDialogChildren)) {
        if (node.element.role == "AXButton" && node.element.title) {
            found.push_back(node.element);
        }
    }
    return found;
}

nlohmann::json BlockerTool::getFrontmostBlocker(const nlohmann::json&) const {
    std::vector<WindowInfo> windows;
    try {
        windows = blockers();
    } catch (const WindowServerError&) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to enumerate windows");
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const WindowInfo& window : windows) {
        nlohmann::json row = windowJson(window);
        row["owner"] = window.ownerName;
        row["modal"] = window.isModalDialog;
        // The buttons are what an agent needs to answer the dialog; a window that cannot be read
        // is still reported, without them.
        nlohmann::json titles = nlohmann::json::array();
        try {
            if (const auto element = windowElement(window)) {
                for (const AccessibilityElement& button : buttons(*element)) {
                    titles.push_back(*button.title);
                }
            }
        } catch (const AccessibilityError&) {
        }
        row["buttons"] = std::move(titles);
        rows.push_back(std::move(row));
    }
    nlohmann::json reply = {{"blocked", !rows.empty()}, {"count", rows.size()}};
    reply["frontmost"] = rows.empty() ? nlohmann::json() : rows.front();
    reply["blockers"] = std::move(rows);
    return MCPToolResult::jsonText(reply, "Failed to serialize blockers");
}

nlohmann::json BlockerTool::dismissDialog(const nlohmann::json& arguments) const {
    const std::string buttonTitle =
        MCPToolArguments::string(arguments, "button_title").value_or("OK");
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    std::vector<WindowInfo> windows;
    try {
        windows = blockers();
    } catch (const WindowServerError&) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to enumerate windows");
    }
    const auto dialog = std::find_if(windows.begin(), windows.end(), [&](const WindowInfo& window) {
        return !appName || ownerAnswersTo(window, *appName);
    });
    if (dialog == windows.end()) {
        return MCPToolResult::failure("WINDOW_NOT_FOUND", "No blocker dialog found to dismiss");
    }
    try {
        const auto element = windowElement(*dialog);
        if (!element) {
            return MCPToolResult::failure(
                "TOOL_FAILED", "Cannot read dialog windows through the accessibility bus (AT-SPI)");
        }
        for (const AccessibilityElement& button : buttons(*element)) {
            if (!sameText(*button.title, buttonTitle)) {
                continue;
            }
            try {
                accessibility_->performAction(button.id, "AXPress");
            } catch (const AccessibilityError& error) {
                if (error.code() == AccessibilityErrorCode::apiDisabled) {
                    throw;
                }
                return MCPToolResult::failure(
                    "TOOL_FAILED",
                    "'AXPress' failed (AXError " + std::to_string(error.numericCode()) + ")");
            }
            return MCPToolResult::text("Pressed '" + *button.title + "' on dialog '" +
                                       dialog->title.value_or("") + "' of " + dialog->ownerName);
        }
    } catch (const AccessibilityError& error) {
        if (auto failure = permissionFailure(error)) {
            return *failure;
        }
        return MCPToolResult::failure(
            "TOOL_FAILED", "Cannot read dialog windows through the accessibility bus (AT-SPI)");
    }
    return MCPToolResult::failure("ELEMENT_NOT_FOUND", "'" + buttonTitle + "' not found on dialog");
}

}  // namespace orvex::mcp
