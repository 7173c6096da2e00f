#pragma once

#include <string>
#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Opens a link with the desktop's default handler for its scheme (a browser for https, the
// mail client for mailto).
class URLPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::url;
    static constexpr std::string_view urlParameter = "url";

    // Whether the text starts with a scheme ("https:", "mailto:"): a letter, then letters,
    // digits, "+", "-" or ".", then a colon.
    static bool hasScheme(std::string_view url);

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
