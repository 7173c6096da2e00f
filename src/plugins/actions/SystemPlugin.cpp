#include "plugins/actions/SystemPlugin.h"

#include <system_error>

#include "base/Paths.h"
#include "platform/SessionControl.h"

namespace orvex {

size_t SystemPlugin::emptyTrash(const std::filesystem::path& trash) {
    namespace fs = std::filesystem;
    size_t items = 0;
    for (const char* part : {"files", "info"}) {
        std::error_code error;
        fs::directory_iterator entries(trash / part, error);
        if (error) {
            continue;  // a trash never used has no folders yet
        }
        for (const fs::directory_entry& entry : entries) {
            // remove_all takes a link itself, never what it points to.
            fs::remove_all(entry.path());
            items += part == std::string_view("files") ? 1 : 0;
        }
    }
    std::error_code ignored;
    fs::remove(trash / "directorysizes", ignored);
    return items;
}

PluginResult SystemPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string action = params.choice(
        actionParameter,
        {"lockScreen", "suspend", "logOut", "emptyTrash", "setVolume", "mute", "unmute"}, "");
    if (action.empty()) {
        throw ParameterError(parameterMessage(actionParameter, "is missing"));
    }
    if (action == "setVolume" || action == "mute" || action == "unmute") {
        return PluginResult::failure("Changing the volume is not available on this system yet");
    }
    if (action == "emptyTrash") {
        // The trash of the home folder, as the freedesktop trash rules place it.
        const size_t items = emptyTrash(Paths::fromEnvironment().roots().dataHome / "Trash");
        return PluginResult::success(std::to_string(items));
    }
    SessionControl& session = *desktopOf(context).sessionControl;
    if (action == "lockScreen") {
        session.lockScreen();
    } else if (action == "suspend") {
        session.suspend();
    } else {
        session.logOut();
    }
    return PluginResult::done();
}

}  // namespace orvex
