#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Prints a file on the default or a named printer through the system's print queue; the result is
// the queue's job number.
class PrintPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::print;
    static constexpr std::string_view pathParameter = "path";
    static constexpr std::string_view printerParameter = "printer";
    // 1 to 999.
    static constexpr std::string_view copiesParameter = "copies";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
