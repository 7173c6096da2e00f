#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Opens a file with the desktop's default application for its type, or with a named one.
class DocumentPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::document;
    static constexpr std::string_view pathParameter = "path";
    // The desktop id ("org.gnome.TextEditor.desktop") or absolute path of the application that
    // opens it; the default handler when absent.
    static constexpr std::string_view applicationParameter = "application";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
