#include "plugins/actions/FolderPlugin.h"

#include <filesystem>
#include <system_error>

#include "plugins/actions/FileManagerRequests.h"
#include "plugins/actions/FileURI.h"

namespace orvex {

PluginResult FolderPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const auto path = actionPath(params.requiredText(pathParameter), pathParameter);
    std::error_code error;
    if (!std::filesystem::is_directory(path, error)) {
        return PluginResult::failure("There is no folder at " + path.string());
    }
    showInFileManager(desktopOf(context), path, false);
    return PluginResult::done();
}

PluginResult FinderWindowPlugin::perform(const ActionParameters& params,
                                         const ActionContext& context) {
    const bool reveal = params.choice(actionParameter, {"open", "reveal"}, "open") == "reveal";
    const auto path = actionPath(params.requiredText(pathParameter), pathParameter);
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        return PluginResult::failure("There is nothing at " + path.string());
    }
    if (!reveal && !std::filesystem::is_directory(status)) {
        return PluginResult::failure("There is no folder at " + path.string() +
                                     "; reveal shows a file in its folder");
    }
    showInFileManager(desktopOf(context), path, reveal);
    return PluginResult::done();
}

}  // namespace orvex
