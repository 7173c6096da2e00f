#include "plugins/actions/SoundPlugin.h"

#include <filesystem>
#include <system_error>

#include "platform/SoundPlayer.h"
#include "plugins/actions/FileURI.h"

namespace orvex {

PluginResult SoundPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    SoundRequest request;  // the beep when neither a file nor a name is given
    if (params.has(fileParameter) && params.has(nameParameter)) {
        throw ParameterError(
            parameterMessage(nameParameter, "cannot be given together with \"file\""));
    }
    if (params.has(fileParameter)) {
        const auto path = actionPath(params.requiredText(fileParameter), fileParameter);
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error)) {
            return PluginResult::failure("There is no sound file at " + path.string());
        }
        request = {SoundRequest::Kind::file, path.string()};
    } else if (params.has(nameParameter)) {
        request = {SoundRequest::Kind::themeSound, params.requiredText(nameParameter)};
    }
    desktopOf(context).soundPlayer->play(request);
    return PluginResult::done();
}

}  // namespace orvex
