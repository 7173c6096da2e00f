#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Opens a folder in the file manager.
class FolderPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::folder;
    static constexpr std::string_view pathParameter = "path";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

// Opens a file manager window on a folder, or on the folder of a file or folder with that item
// picked out.
class FinderWindowPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::finderWindow;
    static constexpr std::string_view pathParameter = "path";
    // "open" (default: the folder itself) or "reveal" (the item inside its folder).
    static constexpr std::string_view actionParameter = "action";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
