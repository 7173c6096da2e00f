#include "mcp/server/tools/WaitTool.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "mcp/server/tools/InterfaceTargets.h"
#include "plugins/actions/ElementSearch.h"

namespace orvex::mcp {
namespace {

// What one poll saw: the matched window or element, nothing, or a failure that ends the wait.
struct Observation {
    std::optional<nlohmann::json> match;
    std::optional<nlohmann::json> failure;
};

}  // namespace

WaitTool::WaitTool(std::shared_ptr<Workspace> workspace, std::shared_ptr<WindowServer> windowServer,
                   std::shared_ptr<Accessibility> accessibility, const Clock& clock,
                   std::function<void(Duration)> sleep)
    : workspace_(workspace),
      windowServer_(std::move(windowServer)),
      screenReader_(std::move(workspace), std::move(accessibility)),
      clock_(clock),
      sleep_(std::move(sleep)) {}

nlohmann::json WaitTool::waitUntil(const nlohmann::json& arguments) const {
    const auto windowTitle = MCPToolArguments::string(arguments, "window_title");
    const ElementCriteria criteria = ElementCriteria::from(arguments);
    if (windowTitle.has_value() == !criteria.isEmpty()) {
        return MCPToolResult::failure(
            "INVALID_ARGS",
            "Provide exactly one condition: window_title (window appears), or role/title/value "
            "(element appears). Set negate=true to wait for disappearance.");
    }
    const auto appName = MCPToolArguments::string(arguments, "app_name");
    const bool negate = MCPToolArguments::boolean(arguments, "negate").value_or(false);
    const double timeout = std::clamp(
        MCPToolArguments::number(arguments, "timeout_s").value_or(kDefaultTimeoutSeconds), 0.0,
        kMaxTimeoutSeconds);
    const double poll = std::clamp(
        MCPToolArguments::number(arguments, "poll_interval_s").value_or(kDefaultPollSeconds),
        kMinPollSeconds, kMaxTimeoutSeconds);
    const std::string condition =
        windowTitle ? "window titled ~'" + *windowTitle + "'" : "element " + criteria.describe();

    const auto observe = [&]() -> Observation {
        if (windowTitle) {
            for (const WindowInfo& window : windowServer_->windows(true)) {
                if (!window.title || !containsText(*window.title, *windowTitle)) {
                    continue;
                }
                if (appName) {
                    const auto owner = applicationNamed(*workspace_, *appName);
                    if (!sameText(window.ownerName, *appName) &&
                        !(owner && owner->pid == window.ownerPid)) {
                        continue;
                    }
                }
                return {windowJson(window), std::nullopt};
            }
            return {};
        }
        const auto outcome = screenReader_.search(criteria, appName);
        if (const auto* failure = std::get_if<nlohmann::json>(&outcome)) {
            // An application that has not started yet has no element; one that is gone has none.
            if (appName && failure->value("code", "") != "PERMISSION_MISSING") {
                return {};
            }
            return {std::nullopt, *failure};
        }
        const auto& found = std::get<ScreenReaderTool::Search>(outcome);
        if (found.matches.empty()) {
            return {};
        }
        return {elementJson(found.matches.front()), std::nullopt};
    };

    const MonotonicTime start = clock_.now();
    const MonotonicTime deadline = start + durationFromSeconds(timeout);
    int polls = 0;
    while (true) {
        ++polls;
        Observation seen;
        try {
            seen = observe();
        } catch (const AccessibilityError& error) {
            if (auto failure = permissionFailure(error)) {
                return *failure;
            }
            throw;
        }
        if (seen.failure) {
            return *seen.failure;
        }
        if (seen.match.has_value() != negate) {
            nlohmann::json reply = {
                {"condition", condition},
                {"negate", negate},
                {"polls", polls},
                {"elapsed_s",
                 std::round(std::chrono::duration<double>(clock_.now() - start).count() * 1000) /
                     1000}};
            if (seen.match) {
                reply[windowTitle ? "window" : "element"] = *seen.match;
            }
            return MCPToolResult::jsonText(reply, "Failed to serialize result");
        }
        const MonotonicTime now = clock_.now();
        if (now >= deadline) {
            break;
        }
        sleep_(std::min(durationFromSeconds(poll), deadline - now));
    }
    return MCPToolResult::failure(
        "TIMEOUT", fmt::format("Timed out after {}s ({} polls) waiting for {}{}", timeout, polls,
                               condition, negate ? " to disappear" : ""));
}

}  // namespace orvex::mcp
