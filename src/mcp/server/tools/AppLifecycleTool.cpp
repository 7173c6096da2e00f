/*
 * Starts applications, lists them and ends them through the Workspace, turning its answers into
 * tool results. A launch records the new pid under a mutex before it waits for the process to
 * appear, and a kill by pid consults that record as well as the workspace's list. Signals go out
 * after a refusal check on each target. The injected clock, sleep and process inspector supply
 * time, pacing and process details.
 */
#include "mcp/server/tools/AppLifecycleTool.h"

#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>

#include "base/ProcessSupport.h"
#include "mcp/protocol/MCPToolArguments.h"
#include "mcp/server/MCPToolResult.h"
#include "platform/Workspace.h"

namespace orvex::mcp {

namespace {

constexpr auto kLaunchPoll = std::chrono::milliseconds(100);
// kill() compares against this text to pick its error code, so both places must use this constant.
constexpr const char* kNoSuchProcess = "no such process";

std::string lowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A missing inspector function or an unknown state falls back to 'R'. Letters without a case of
// their own, such as 'S' for sleeping, also read as "running".
std::string processState(const AppProcessInspector& inspector, pid_t pid) {
    const auto letter = inspector.state ? inspector.state(pid) : std::nullopt;
    switch (letter.value_or('R')) {
        case 'T':
            return "stopped";
        case 't':
            return "traced";
        case 'Z':
        case 'X':
            return "zombie";
        default:
            return "running";
    }
}

// A missing value becomes JSON null, so the key is present in each row either way.
nlohmann::json optionalText(const std::optional<std::string>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json();
}

nlohmann::json describeApp(const RunningApplication& app) {
    return {{"pid", app.pid},
            {"name", optionalText(app.name)},
            {"bundle_id", optionalText(app.bundleIdentifier)},
            {"path", optionalText(app.path)}};
}

}  // namespace

AppProcessInspector AppProcessInspector::system() {
    return {ProcessSupport::processOwner, ProcessSupport::processStateLetter};
}

AppLifecycleTool::AppLifecycleTool(std::shared_ptr<Workspace> workspace, const Clock& clock,
                                   std::function<void(Duration)> sleep,
                                   AppProcessInspector inspector)
    : workspace_(std::move(workspace)),
      clock_(clock),
      sleep_(std::move(sleep)),
      inspector_(std::move(inspector)) {}

// A path wins when both path and bundle_id are given.
nlohmann::json AppLifecycleTool::launch(const nlohmann::json& arguments) {
    const auto path = MCPToolArguments::string(arguments, "path");
    const auto bundle = MCPToolArguments::string(arguments, "bundle_id");
    if (!path && !bundle) {
        return MCPToolResult::failure("INVALID_ARGS", "Required: path or bundle_id");
    }
    OpenApplicationRequest request;
    if (path) {
        request.path = ProcessSupport::expandTilde(*path);
    } else {
        if (!workspace_->applicationPath(*bundle)) {
            return MCPToolResult::failure("TOOL_FAILED",
                                          "No app found for bundle_id '" + *bundle + "'");
        }
        request.bundleIdentifier = *bundle;
    }
    request.arguments = MCPToolArguments::strings(arguments, "args");
    request.activate = MCPToolArguments::boolean(arguments, "activate").value_or(true);
    // A request for 500 seconds becomes 120 and a negative one becomes 0.
    const double timeout = std::clamp(
        MCPToolArguments::number(arguments, "timeout_s").value_or(kDefaultLaunchTimeoutSeconds),
        0.0, kMaxLaunchTimeoutSeconds);

    RunningApplication app;
    try {
        app = workspace_->openApplication(request);
    } catch (const WorkspaceError& error) {
        // The application can vanish between the lookup above and the opening, so the same message
        // is given here. Without a path, the first check guarantees that `bundle` holds a value.
        if (error.kind() == WorkspaceError::Kind::applicationNotFound && !path) {
            return MCPToolResult::failure("TOOL_FAILED",
                                          "No app found for bundle_id '" + *bundle + "'");
        }
        return MCPToolResult::failure("TOOL_FAILED", error.what());
    }
    {
        // Recorded before the wait, so a process whose launch times out can still be ended by pid.
        // The block releases the mutex before any polling starts.
        std::lock_guard lock(launchedMutex_);
        launchedPIDs_.insert(app.pid);
    }
    if (MCPToolArguments::boolean(arguments, "wait").value_or(true)) {
        const MonotonicTime deadline = clock_.now() + durationFromSeconds(timeout);
        const auto running = [this, pid = app.pid] {
            const auto apps = workspace_->runningApplications();
            return std::any_of(apps.begin(), apps.end(),
                               [pid](const RunningApplication& each) { return each.pid == pid; });
        };
        // The list is checked before the deadline, so a timeout of 0 still gets one look and
        // succeeds if the process is already there.
        while (!running()) {
            if (clock_.now() >= deadline) {
                return MCPToolResult::failure(
                    "TIMEOUT", fmt::format("Launch timed out after {}s: pid {} is not running",
                                           timeout, app.pid));
            }
            sleep_(kLaunchPoll);
        }
    }
    nlohmann::json reply = describeApp(app);
    reply["activated"] = request.activate;
    reply["launched"] = true;
    return MCPToolResult::jsonText(reply, "Failed to serialize result");
}

// bundle_id must match exactly and takes precedence; a name matches any part, ignoring case, so
// "edit" finds "Text Editor" and an empty name finds all names. Apps that are not of the regular
// kind appear when include_accessory is set.
nlohmann::json AppLifecycleTool::listInstances(const nlohmann::json& arguments) const {
    const auto name = MCPToolArguments::string(arguments, "name");
    const auto bundle = MCPToolArguments::string(arguments, "bundle_id");
    if (!name && !bundle) {
        return MCPToolResult::failure("INVALID_ARGS", "Required: name or bundle_id");
    }
    const bool includeAccessory =
        MCPToolArguments::boolean(arguments, "include_accessory").value_or(false);
    const std::string needle = lowercased(name.value_or(""));
    nlohmann::json rows = nlohmann::json::array();
    for (const RunningApplication& app : workspace_->runningApplications()) {
        const bool matches =
            bundle ? app.bundleIdentifier == bundle
                   : lowercased(app.name.value_or("")).find(needle) != std::string::npos;
        if (!matches || (app.activationPolicy != ActivationPolicy::regular && !includeAccessory)) {
            continue;
        }
        nlohmann::json row = describeApp(app);
        row["active"] = app.isActive;
        row["hidden"] = app.isHidden;
        row["process_state"] = processState(inspector_, app.pid);
        if (includeAccessory) {
            row["activationPolicy"] = toString(app.activationPolicy);
        }
        rows.push_back(std::move(row));
    }
    return MCPToolResult::jsonText({{"instances", rows}, {"count", rows.size()}},
                                   "Failed to serialize result");
}

// The fixed rules come first and the lookups after them. `requireKnown` is true for a pid the
// caller typed in, and false for targets that came from the workspace's list or have already
// passed the stricter check.
std::optional<std::string> AppLifecycleTool::refusal(pid_t pid, bool requireKnown) const {
    const std::string subject = "Refusing to signal pid " + std::to_string(pid) + ": ";
    // To kill(2), 0 means the caller's whole process group and negative values mean groups or, for
    // -1, everything it may signal; 1 is the init process.
    if (pid <= 1) {
        return "pid <= 1 is never a valid target";
    }
    if (pid == ::getpid()) {
        return subject + "that is the MCP server itself";
    }
    if (pid == ::getppid()) {
        return subject + "that is the MCP server's parent (the MCP client)";
    }
    if (requireKnown) {
        bool known = false;
        {
            // The lock covers the set lookup alone, so it is not held while the workspace is
            // asked.
            std::lock_guard lock(launchedMutex_);
            known = launchedPIDs_.contains(pid);
        }
        if (!known) {
            const auto apps = workspace_->runningApplications();
            known = std::any_of(apps.begin(), apps.end(),
                                [pid](const RunningApplication& app) { return app.pid == pid; });
        }
        if (!known) {
            return subject +
                   "not a running GUI application and not launched by this server's launch_app";
        }
    }
    // Whatever the desktop lists, another user's process is never ours to end.
    if (const auto owner = inspector_.owner ? inspector_.owner(pid) : std::nullopt;
        owner && *owner != ::getuid()) {
        return subject + "it belongs to another user";
    }
    return std::nullopt;
}

// The workspace gets the first try; a plain signal follows if it declines, and false means that
// neither worked.
bool AppLifecycleTool::signal(pid_t pid, bool force) {
    if (workspace_->terminate(pid, force)) {
        return true;
    }
    // The `::` is needed because the member function kill() hides the system call.
    return ::kill(pid, force ? SIGKILL : SIGTERM) == 0;
}

// Selects by pid, else by bundle_id, else by name. Unlike the listing, a name must match in full,
// though still ignoring case, and all matching instances become targets.
nlohmann::json AppLifecycleTool::kill(const nlohmann::json& arguments) {
    const auto pid = MCPToolArguments::integer(arguments, "pid");
    const auto bundle = MCPToolArguments::string(arguments, "bundle_id");
    const auto name = MCPToolArguments::string(arguments, "name");
    if (!pid && !bundle && !name) {
        return MCPToolResult::failure("INVALID_ARGS", "Required: pid, bundle_id, or name");
    }
    // Anything other than exactly "KILL", including "kill", means TERM.
    const bool force = MCPToolArguments::string(arguments, "signal").value_or("TERM") == "KILL";

    std::vector<pid_t> targets;
    if (pid) {
        // Clamped before narrowing: with a 32-bit pid_t, 4294967298 would otherwise turn into pid
        // 2. Large negative numbers become -1, which refusal() rejects.
        const pid_t target = static_cast<pid_t>(std::clamp<int64_t>(*pid, -1, INT32_MAX));
        if (const auto reason = refusal(target, true)) {
            return MCPToolResult::failure("TARGET_NOT_ALLOWED", *reason);
        }
        targets.push_back(target);
    } else {
        const std::string wanted = lowercased(name.value_or(""));
        for (const RunningApplication& app : workspace_->runningApplications()) {
            if (bundle ? app.bundleIdentifier == bundle
                       : lowercased(app.name.value_or("")) == wanted) {
                targets.push_back(app.pid);
            }
        }
        if (targets.empty()) {
            return MCPToolResult::failure("TOOL_FAILED",
                                          bundle ? "No running instance of '" + *bundle + "'"
                                                 : "No running app named '" + *name + "'");
        }
    }
    nlohmann::json signalled = nlohmann::json::array();
    nlohmann::json refused = nlohmann::json::array();
    for (const pid_t target : targets) {
        // For targets found by bundle_id or name this is the first check, and it keeps the server,
        // its parent and other users' processes out of a broad match.
        if (const auto reason = refusal(target, false)) {
            refused.push_back({{"pid", target}, {"reason", *reason}});
        } else if (signal(target, force)) {
            signalled.push_back(target);
        } else {
            refused.push_back({{"pid", target}, {"reason", kNoSuchProcess}});
        }
    }
    if (signalled.empty()) {
        // There is at least one target, and each ends in one of the two arrays, so `refused` has a
        // first entry here. With several refusals, the first decides both code and text.
        const std::string reason = refused.front()["reason"].get<std::string>();
        return MCPToolResult::failure(
            reason == kNoSuchProcess ? "TOOL_FAILED" : "TARGET_NOT_ALLOWED", reason);
    }
    nlohmann::json reply = {{"signal", force ? "KILL" : "TERM"}, {"signalled", signalled}};
    // A partly successful kill is still a success: with three targets and one refused, the reply
    // lists two pids as signalled and gives the third with its reason.
    if (!refused.empty()) {
        reply["refused"] = refused;
    }
    return MCPToolResult::jsonText(reply, "Failed to serialize result");
}

}  // namespace orvex::mcp
