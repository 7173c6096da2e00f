#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Turns Wi-Fi on or off and joins a Wi-Fi network, through the machine's network manager. The
// network's password is the action's credential: the document holds only its secret marker.
class NetworkPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::network;
    // "wifiOn", "wifiOff" or "joinWifi".
    static constexpr std::string_view actionParameter = "action";
    static constexpr std::string_view ssidParameter = "ssid";
    static constexpr std::string_view hiddenParameter = "hidden";
    // The password is read through NetworkCredentialStore, under its parameter "password".

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
