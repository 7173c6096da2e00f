#include "plugins/actions/SystemPlugin.h"

#include "base/FreedesktopTrash.h"
#include "base/Paths.h"
#include "platform/SessionControl.h"
#include "platform/SoundOutput.h"

namespace orvex {

size_t SystemPlugin::emptyTrash(const std::filesystem::path& trash) {
    return FreedesktopTrash::empty(trash);
}

PluginResult SystemPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string action = params.choice(
        actionParameter,
        {"lockScreen", "suspend", "logOut", "emptyTrash", "setVolume", "mute", "unmute"}, "");
    if (action.empty()) {
        throw ParameterError(parameterMessage(actionParameter, "is missing"));
    }
    if (action == "setVolume") {
        const double volume = params.requiredNumber(volumeParameter);
        if (!(volume >= 0 && volume <= 100)) {
            throw ParameterError(parameterMessage(volumeParameter, "must be from 0 to 100"));
        }
        desktopOf(context).soundOutput->setVolume(volume / 100);
        return PluginResult::done();
    }
    if (action == "mute" || action == "unmute") {
        desktopOf(context).soundOutput->setMuted(action == "mute");
        return PluginResult::done();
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
