#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Locks the screen, suspends the machine or logs out through the session manager, empties the
// user's trash, and sets the volume of the default audio output or mutes it.
class SystemPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::system;
    // "lockScreen", "suspend", "logOut", "emptyTrash", "setVolume", "mute" or "unmute".
    static constexpr std::string_view actionParameter = "action";
    // For "setVolume": 0 to 100 percent.
    static constexpr std::string_view volumeParameter = "volume";

    // Removes everything in the trash folder `trash` (its "files" and "info" and the size cache),
    // never following a link out of it; returns how many items were in it. A "files" or "info"
    // folder that is a link leaves the trash as it is and throws.
    static size_t emptyTrash(const std::filesystem::path& trash);

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
