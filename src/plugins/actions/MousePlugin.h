#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Moves the pointer, clicks, double-clicks, drags or scrolls, at a point of the screen or of the
// front window.
class MousePlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::mouse;
    // "move", "click" (default), "doubleClick", "drag" or "scroll".
    static constexpr std::string_view actionParameter = "action";
    // Where: both or neither; a click or scroll without them acts where the pointer is.
    static constexpr std::string_view xParameter = "x";
    static constexpr std::string_view yParameter = "y";
    // "screen" (default) or "window": x and y count from the front window's top-left corner.
    static constexpr std::string_view relativeToParameter = "relativeTo";
    // "left" (default), "right" or "middle".
    static constexpr std::string_view buttonParameter = "button";
    // Where a drag ends, counted as x and y are.
    static constexpr std::string_view toXParameter = "toX";
    static constexpr std::string_view toYParameter = "toY";
    // Lines to scroll: positive deltaY scrolls up, positive deltaX left.
    static constexpr std::string_view deltaXParameter = "deltaX";
    static constexpr std::string_view deltaYParameter = "deltaY";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
