#pragma once

#include <optional>
#include <string_view>

#include "platform/Geometry.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Moves, resizes, tiles, centres, maximizes, minimizes or closes the front window or one named
// by its title. Tiles and the maximized frame fill the visible part of the window's screen.
class WindowPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::window;
    // "move", "resize", "leftHalf", "rightHalf", "topHalf", "bottomHalf", "topLeft", "topRight",
    // "bottomLeft", "bottomRight", "center", "maximize", "minimize" or "close".
    static constexpr std::string_view actionParameter = "action";
    // Part of the title of the window to act on; the front window when absent.
    static constexpr std::string_view titleParameter = "title";
    static constexpr std::string_view xParameter = "x";
    static constexpr std::string_view yParameter = "y";
    static constexpr std::string_view widthParameter = "width";
    static constexpr std::string_view heightParameter = "height";

    // The frame a layout gives a window now at `current` on a screen whose visible area is
    // `visible`; nothing for the actions that do not lay the window out.
    static std::optional<Rect> laidOutFrame(std::string_view action, const Rect& visible,
                                            const Rect& current);

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
