#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Presses a key combination in the front application, once or several times: the key code and
// modifier flags use the vocabulary of stored hotkeys, so a combination recorded for a launcher
// can be replayed as it is.
class KeyShortcutPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::keyShortcut;
    static constexpr std::string_view keyCodeParameter = "keycode";
    // The key by its name ("K", "F5", "Space") instead of its code.
    static constexpr std::string_view keyParameter = "key";
    static constexpr std::string_view modifiersParameter = "modifiers";
    static constexpr std::string_view repeatParameter = "repeat";
    static constexpr int64_t maxRepeat = 100;

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
