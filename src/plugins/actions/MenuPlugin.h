#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Chooses a menu item of an application by its path from the menu bar ("File", "Export", "PDF").
class MenuPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::menu;
    // The running application by name; the front one when absent.
    static constexpr std::string_view applicationParameter = "application";
    // A list of titles, or one text with the titles joined by " > ".
    static constexpr std::string_view pathParameter = "path";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
