#pragma once

#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Plays a sound file, a sound of the desktop's sound theme, or the beep, and goes on at once.
class SoundPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::sound;
    // An absolute path to a sound file.
    static constexpr std::string_view fileParameter = "file";
    // A sound of the freedesktop theme ("complete", "message-new-instant", "bell").
    static constexpr std::string_view nameParameter = "name";

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
