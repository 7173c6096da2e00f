#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Opens the desktop's settings, at one of its panels when a panel is named.
class PreferencePlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::preference;
    // A panel of the settings application ("display", "sound", "network", "bluetooth",
    // "keyboard", "mouse", "power", "notifications", "privacy", "accessibility"...).
    static constexpr std::string_view panelParameter = "panel";
    // The settings application of the desktop, by its desktop id.
    static constexpr std::string_view settingsDesktopID = "org.gnome.Settings.desktop";

    // The settings application's own name for a panel, when the panel is one it has.
    static std::optional<std::string> settingsPanel(std::string_view panel);

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
