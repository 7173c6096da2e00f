#include "mcp/server/tools/WindowManagerTool.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/InterfaceTargets.h"
#include "mcp/server/tools/WindowIdArgument.h"
#include "plugins/actions/ElementSearch.h"
#include "plugins/actions/WindowPlugin.h"

namespace orvex::mcp {
namespace {

constexpr const char* kTargetRequired =
    "Required parameter: app_name (or window_id or window_title)";
constexpr const char* kPositions =
    "left, right, top, bottom, top_left, top_right, bottom_left, bottom_right, center, fill";

// Tile positions, written without separators, and the window layouts that place them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kLayouts{{
    {"left", "leftHalf"},
    {"right", "rightHalf"},
    {"top", "topHalf"},
    {"bottom", "bottomHalf"},
    {"topleft", "topLeft"},
    {"topright", "topRight"},
    {"bottomleft", "bottomLeft"},
    {"bottomright", "bottomRight"},
    {"center", "center"},
    {"fill", "maximize"},
}};

nlohmann::json frameJson(const Rect& frame) {
    return {{"x", frame.origin.x},
            {"y", frame.origin.y},
            {"width", frame.size.width},
            {"height", frame.size.height}};
}

// How a reply names the window it acted on: "#123 'Title' (App)".
std::string describeWindow(const WindowInfo& window) {
    std::string text = "#" + std::to_string(window.id);
    if (window.title) {
        text += " '" + *window.title + "'";
    }
    return text + " (" + window.ownerName + ")";
}

}  // namespace

WindowManagerTool::WindowManagerTool(std::shared_ptr<Workspace> workspace,
                                     std::shared_ptr<WindowServer> windowServer)
    : workspace_(std::move(workspace)), windowServer_(std::move(windowServer)) {}

std::optional<Rect> WindowManagerTool::tiledFrame(std::string_view position, const Rect& visible,
                                                  const Rect& current) {
    std::string compact;
    for (const char c : position) {
        if (c != '_' && c != '-') {
            compact += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    }
    for (const auto& [name, layout] : kLayouts) {
        if (name == compact) {
            return WindowPlugin::laidOutFrame(layout, visible, current);
        }
    }
    return std::nullopt;
}

nlohmann::json WindowManagerTool::getWindows(const nlohmann::json& arguments) const {
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    std::vector<WindowInfo> windows;
    try {
        windows = windowServer_->windows(true);
    } catch (const WindowServerError&) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to get window list");
    }
    const auto applications = workspace_->runningApplications();
    nlohmann::json rows = nlohmann::json::array();
    for (const WindowInfo& window : windows) {
        if (appName) {
            const bool owned = sameText(window.ownerName, *appName) ||
                               std::any_of(applications.begin(), applications.end(),
                                           [&](const RunningApplication& application) {
                                               return application.pid == window.ownerPid &&
                                                      answersTo(application, *appName);
                                           });
            if (!owned) {
                continue;
            }
        }
        rows.push_back(windowJson(window));
    }
    return MCPToolResult::jsonText({{"count", rows.size()}, {"windows", std::move(rows)}},
                                   "Failed to serialize window list");
}

std::variant<WindowInfo, nlohmann::json> WindowManagerTool::targetWindow(
    const nlohmann::json& arguments) const {
    const auto reading = WindowIdArgument::read(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&reading)) {
        return *failure;
    }
    const auto* windowId = std::get_if<WindowId>(&reading);
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    const auto title = MCPToolArguments::string(arguments, "window_title");
    if (!windowId && !appName && !title) {
        return MCPToolResult::failure("INVALID_ARGS", kTargetRequired);
    }
    if (windowId) {
        if (auto window = windowServer_->window(*windowId)) {
            return *window;
        }
        return MCPToolResult::failure("WINDOW_NOT_FOUND",
                                      fmt::format("No window found with id {}", *windowId));
    }
    std::string notFound = appName ? "No window found for '" + *appName + "'" : "No window found";
    if (title) {
        notFound += " with title containing '" + *title + "'";
    }
    // A title alone picks among every application's windows, front to back.
    std::optional<int32_t> ownerPid;
    if (appName) {
        const auto application = applicationNamed(*workspace_, *appName);
        if (!application) {
            return MCPToolResult::failure("WINDOW_NOT_FOUND", notFound);
        }
        ownerPid = application->pid;
    }
    for (const WindowInfo& window : windowServer_->windows(true)) {
        if ((!ownerPid || window.ownerPid == *ownerPid) && !window.isMinimized &&
            (!title || (window.title && containsText(*window.title, *title)))) {
            return window;
        }
    }
    return MCPToolResult::failure("WINDOW_NOT_FOUND", notFound);
}

nlohmann::json WindowManagerTool::moveWindow(const nlohmann::json& arguments) const {
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    const auto reading = WindowIdArgument::read(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&reading)) {
        return *failure;
    }
    const auto* windowId = std::get_if<WindowId>(&reading);
    const auto title = MCPToolArguments::string(arguments, "window_title");
    if (!appName && !windowId && !title) {
        return MCPToolResult::failure("INVALID_ARGS", kTargetRequired);
    }
    const auto x = MCPToolArguments::number(arguments, "x");
    const auto y = MCPToolArguments::number(arguments, "y");
    const auto width = MCPToolArguments::number(arguments, "width");
    const auto height = MCPToolArguments::number(arguments, "height");
    if (!x && !y && !width && !height) {
        const std::string subject = windowId  ? "window #" + std::to_string(*windowId)
                                    : appName ? "'" + *appName + "'"
                                              : "'" + *title + "'";
        return MCPToolResult::failure(
            "INVALID_ARGS",
            "No changes specified for " + subject + " window. Provide x/y and/or width/height.");
    }
    // A window cannot be given no area; the window manager would refuse or misplace it.
    if ((width && *width < 1) || (height && *height < 1)) {
        return MCPToolResult::failure("INVALID_ARGS", "width and height must be at least 1");
    }
    const auto found = targetWindow(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
        return *failure;
    }
    const auto& window = std::get<WindowInfo>(found);
    const Rect frame = makeRect(
        x.value_or(window.frame.origin.x), y.value_or(window.frame.origin.y),
        width.value_or(window.frame.size.width), height.value_or(window.frame.size.height));
    windowServer_->setFrame(window.id, frame);
    return MCPToolResult::jsonText({{"result", "Moved window " + describeWindow(window)},
                                    {"window_id", window.id},
                                    {"frame", frameJson(frame)}},
                                   "Failed to serialize result");
}

nlohmann::json WindowManagerTool::tileWindow(const nlohmann::json& arguments) const {
    const auto position = MCPToolArguments::string(arguments, "position");
    if (!position) {
        return MCPToolResult::failure(
            "INVALID_ARGS", std::string("Required parameter: position (") + kPositions + ")");
    }
    if (!tiledFrame(*position, {}, {})) {
        return MCPToolResult::failure(
            "INVALID_ARGS", "Unknown position '" + *position + "'. Use one of: " + kPositions);
    }
    const std::vector<ScreenInfo> screens = windowServer_->screens();
    const int64_t index = MCPToolArguments::integer(arguments, "screen").value_or(0);
    if (index < 0 || static_cast<size_t>(index) >= screens.size()) {
        return MCPToolResult::failure(
            "INVALID_ARGS",
            fmt::format("Screen index {} out of range ({} screens)", index, screens.size()));
    }
    const auto found = targetWindow(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
        return *failure;
    }
    const auto& window = std::get<WindowInfo>(found);
    const ScreenInfo& screen = screens[static_cast<size_t>(index)];
    const Rect frame = *tiledFrame(*position, screen.visibleFrame, window.frame);
    windowServer_->setFrame(window.id, frame);
    return MCPToolResult::jsonText(
        {{"result", "Tiled window " + describeWindow(window) + " to " + *position},
         {"window_id", window.id},
         {"screen", index},
         {"frame", frameJson(frame)}},
        "Failed to serialize result");
}

nlohmann::json WindowManagerTool::focusWindow(const nlohmann::json& arguments) const {
    const auto found = targetWindow(arguments);
    if (const auto* failure = std::get_if<nlohmann::json>(&found)) {
        return *failure;
    }
    const auto& window = std::get<WindowInfo>(found);
    // The application first, so that the window raised last ends in front of its siblings.
    workspace_->activate(window.ownerPid);
    windowServer_->raise(window.id);
    std::string text = "Focused window #" + std::to_string(window.id);
    if (window.title) {
        text += " '" + *window.title + "'";
    }
    return MCPToolResult::text(text + " of " + window.ownerName);
}

nlohmann::json WindowManagerTool::activateApp(const nlohmann::json& arguments) const {
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    if (!appName) {
        return MCPToolResult::failure("INVALID_ARGS", "Required parameter: app_name");
    }
    const auto application = applicationNamed(*workspace_, *appName);
    if (!application) {
        return MCPToolResult::failure("TOOL_FAILED",
                                      "'" + *appName + "' not found. Running GUI apps: " +
                                          runningApplicationNames(*workspace_, false));
    }
    const std::string name = application->name.value_or(*appName);
    if (!workspace_->activate(application->pid)) {
        return MCPToolResult::failure("TOOL_FAILED", "Failed to activate '" + name + "'");
    }
    return MCPToolResult::text(fmt::format("Activated {} (pid {})", name, application->pid));
}

nlohmann::json WindowManagerTool::listApps(const nlohmann::json& arguments) const {
    const bool includeAccessory =
        MCPToolArguments::boolean(arguments, "include_accessory").value_or(false);
    nlohmann::json rows = nlohmann::json::array();
    for (const RunningApplication& application : workspace_->runningApplications()) {
        if (application.activationPolicy != ActivationPolicy::regular && !includeAccessory) {
            continue;
        }
        nlohmann::json row = {{"name", application.name.value_or("")},
                              {"bundleId", application.bundleIdentifier.value_or("unknown")},
                              {"pid", application.pid},
                              {"active", application.isActive},
                              {"hidden", application.isHidden}};
        if (includeAccessory) {
            row["activationPolicy"] = toString(application.activationPolicy);
        }
        rows.push_back(std::move(row));
    }
    return MCPToolResult::jsonText({{"apps", rows}, {"count", rows.size()}},
                                   "Failed to serialize app list");
}

}  // namespace orvex::mcp
