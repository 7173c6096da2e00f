/*
 * Turns one set of action parameters into requests to the desktop's workspace. perform() checks
 * the parameters first, then looks the target up among the running applications, and branches on
 * the action with that answer. Launching goes through one helper, which builds the request and
 * rewords one kind of error for the user. Nothing is kept between calls; errors are thrown and
 * become failures in the base class's start().
 */
#include "plugins/actions/ApplicationPlugin.h"

#include <algorithm>
#include <cctype>

namespace orvex {
namespace {

using Target = ApplicationPlugin::Target;

// Brings both spellings of a desktop id to one form: "firefox.desktop" and "firefox" both give
// "firefox". At most one ending is removed.
std::string withoutDesktopSuffix(std::string id) {
    constexpr std::string_view suffix = ".desktop";
    if (id.ends_with(suffix)) {
        id.resize(id.size() - suffix.size());
    }
    return id;
}

// Both end iterators are passed, so texts of different length compare as unequal instead of
// reading past the shorter one. The casts matter because std::tolower is undefined for negative
// char values, which bytes outside ASCII can have.
bool sameIgnoringCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Presence of a key counts, not its content: with "desktopID" and "path" both given, the loop
// stops at "path" and the error names that key, before its value is read.
Target readTarget(const ActionParameters& params) {
    std::optional<Target> target;
    const std::pair<std::string_view, Target::By> keys[] = {
        {ApplicationPlugin::desktopIDParameter, Target::By::desktopID},
        {ApplicationPlugin::nameParameter, Target::By::name},
        {ApplicationPlugin::pathParameter, Target::By::path},
    };
    for (const auto& [key, by] : keys) {
        if (!params.has(key)) {
            continue;
        }
        if (target) {
            throw ParameterError(parameterMessage(
                key, "cannot be given together with another way to name the application"));
        }
        target = Target{by, params.requiredText(key)};
    }
    if (!target) {
        throw ParameterError(
            "The parameter \"desktopID\", \"name\" or \"path\" must name the "
            "application");
    }
    return *target;
}

RunningApplication launch(Workspace& workspace, const Target& target,
                          std::vector<std::string> arguments, bool activate) {
    OpenApplicationRequest request{.arguments = std::move(arguments), .activate = activate};
    if (target.by == Target::By::path) {
        request.path = target.value;
    } else {
        // A name of an application that does not run yet is tried as its desktop id, which
        // most desktop entries derive from the name ("firefox" for Firefox).
        request.bundleIdentifier = target.value;
    }
    try {
        return workspace.openApplication(request);
    } catch (const WorkspaceError& error) {
        // Only a name that was not found gets a new message, because it was tried as a desktop id
        // that the user did not give as such. Other errors go on unchanged.
        if (target.by == Target::By::name &&
            error.kind() == WorkspaceError::Kind::applicationNotFound) {
            throw WorkspaceError(error.kind(), "No application named \"" + target.value +
                                                   "\" is running or installed");
        }
        throw;
    }
}

}  // namespace

// The first match in the list's order wins and is returned as a copy. An application without an
// identifier cannot match a desktop id.
std::optional<RunningApplication> ApplicationPlugin::runningApplication(
    const Target& target, const std::vector<RunningApplication>& running) {
    for (const RunningApplication& app : running) {
        // A path or a name may name the application as a context does: by its program, its
        // entry or its window class, besides the name it shows.
        const bool matches =
            target.by == Target::By::path ? namesApplication(target.value, app.identity())
            : target.by == Target::By::name
                ? (app.name && sameIgnoringCase(*app.name, target.value)) ||
                      namesApplication(target.value, app.identity())
                : app.bundleIdentifier && withoutDesktopSuffix(*app.bundleIdentifier) ==
                                              withoutDesktopSuffix(target.value);
        if (matches) {
            return app;
        }
    }
    return std::nullopt;
}

PluginResult ApplicationPlugin::perform(const ActionParameters& params,
                                        const ActionContext& context) {
    const std::string action =
        params.choice(actionParameter,
                      {"launch", "launchHidden", "quit", "activate", "hide", "toggle"}, "launch");
    const Target target = readTarget(params);
    std::vector<std::string> arguments =
        params.texts(argumentsParameter).value_or(std::vector<std::string>{});
    const bool force = params.flag(forceParameter).value_or(false);

    Workspace& workspace = *desktopOf(context).workspace;
    // Empty when nothing matches. The two launch actions do not consult it; the other four decide
    // by it.
    const auto running = runningApplication(target, workspace.runningApplications());
    if (action == "launch") {
        launch(workspace, target, std::move(arguments), true);
    } else if (action == "launchHidden") {
        const RunningApplication app = launch(workspace, target, std::move(arguments), false);
        // Hiding needs the process id that the launch returns. The request was made with activate
        // false, so it did not ask for the front first.
        workspace.hide(app.pid);
    } else if (action == "quit") {
        // Quitting an application that does not run leaves things as the user wanted them.
        if (running) {
            workspace.terminate(running->pid, force);
        }
    } else if (action == "activate") {
        // A running application whose activation returns false is treated like one that does not
        // run: it is launched, with the arguments.
        if (!running || !workspace.activate(running->pid)) {
            launch(workspace, target, std::move(arguments), true);
        }
    } else if (action == "hide") {
        if (running) {
            workspace.hide(running->pid);
        }
    } else if (!running) {  // toggle
        launch(workspace, target, std::move(arguments), true);
    } else if (running->isActive && !running->isHidden) {
        workspace.hide(running->pid);
    } else {
        // Reached when the application runs but is hidden or not active, so toggling one behind
        // other windows brings it forward instead of hiding it.
        workspace.activate(running->pid);
    }
    return PluginResult::done();
}

}  // namespace orvex
