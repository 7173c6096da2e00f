#include "plugins/actions/NetworkPlugin.h"

#include "platform/NetworkControl.h"
#include "secrets/NetworkCredentialStore.h"

namespace orvex {

PluginResult NetworkPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string action =
        params.choice(actionParameter, {"wifiOn", "wifiOff", "joinWifi"}, "");
    if (action.empty()) {
        throw ParameterError(parameterMessage(actionParameter, "is missing"));
    }
    if (action != "joinWifi") {
        desktopOf(context).networkControl->setWifiEnabled(action == "wifiOn");
        return PluginResult::done();
    }
    WifiJoinRequest request;
    request.ssid = params.requiredText(ssidParameter);
    if (request.ssid.size() > 32) {
        throw ParameterError(parameterMessage(ssidParameter, "is longer than 32 bytes"));
    }
    request.hidden = params.flag(hiddenParameter).value_or(false);
    // An empty password stands for an open network; any other must be found, so that a marker
    // whose secret is gone never joins without one.
    const std::string_view passwordKey = NetworkCredentialStore::passwordParameter;
    if (!params.text(passwordKey).value_or("").empty()) {
        request.password = NetworkCredentialStore::password(params.all());
        if (!request.password) {
            throw ParameterError(parameterMessage(passwordKey, "is not found in the secret store"));
        }
    }
    desktopOf(context).networkControl->joinWifi(request);
    return PluginResult::done();
}

}  // namespace orvex
