#include "plugins/actions/PrintPlugin.h"

#include <filesystem>
#include <system_error>

#include "platform/PrintService.h"
#include "plugins/actions/FileURI.h"

namespace orvex {

PluginResult PrintPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    PrintRequest request;
    request.file = actionPath(params.requiredText(pathParameter), pathParameter);
    if (params.has(printerParameter)) {
        request.printer = params.requiredText(printerParameter);
    }
    request.copies = static_cast<int>(params.integer(copiesParameter, 1, 999).value_or(1));
    std::error_code error;
    if (!std::filesystem::is_regular_file(request.file, error)) {
        return PluginResult::failure("There is no file at " + request.file.string());
    }
    request.title = request.file.filename().string();
    const int job = desktopOf(context).printService->print(request);
    return PluginResult::success(std::to_string(job));
}

}  // namespace orvex
