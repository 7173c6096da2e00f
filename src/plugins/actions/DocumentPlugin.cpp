/*
 * Opens an existing file through the workspace, either as a URI for the default application or as
 * the argument of a named one. Parameters and the file are checked before the desktop is asked
 * for.
 */
#include "plugins/actions/DocumentPlugin.h"

#include <filesystem>
#include <system_error>

#include "platform/Workspace.h"
#include "plugins/actions/FileURI.h"

namespace orvex {

PluginResult DocumentPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const auto path = actionPath(params.requiredText(pathParameter), pathParameter);
    const auto application = params.text(applicationParameter);
    if (application && application->empty()) {
        throw ParameterError(parameterMessage(applicationParameter, "is empty"));
    }
    std::error_code error;
    // With the error code given, a path that cannot be examined yields false instead of an
    // exception, and so the same failure.
    if (!std::filesystem::exists(path, error)) {
        return PluginResult::failure("There is no file at " + path.string());
    }
    Workspace& workspace = *desktopOf(context).workspace;
    if (!application) {
        workspace.openURL(fileURI(path));
        return PluginResult::done();
    }
    OpenApplicationRequest request{.arguments = {path.string()}};
    // A leading slash marks a path; anything else is taken as a desktop id.
    if (application->starts_with("/")) {
        request.path = *application;
    } else {
        request.bundleIdentifier = *application;
    }
    workspace.openApplication(request);
    return PluginResult::done();
}

}  // namespace orvex
