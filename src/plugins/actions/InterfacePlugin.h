#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Presses a control of an application's interface, found through the accessibility tree by its
// role, title or value (every one given must match).
class InterfacePlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::interface;
    // The running application by name; the front one when absent.
    static constexpr std::string_view applicationParameter = "application";
    // "AXButton", "AXCheckBox"...; the "AX" may be left out ("button").
    static constexpr std::string_view roleParameter = "role";
    static constexpr std::string_view titleParameter = "title";
    static constexpr std::string_view valueParameter = "value";
    // The accessibility action to perform (default "AXPress").
    static constexpr std::string_view actionParameter = "action";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
