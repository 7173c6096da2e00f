#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "platform/Workspace.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/DesktopActionPlugin.h"

namespace orvex {

// Launches, quits, activates, hides or toggles an application named by its desktop id, its name
// or its path.
class ApplicationPlugin final : public DesktopActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::application;
    // "launch" (default), "launchHidden", "quit", "activate", "hide" or "toggle".
    static constexpr std::string_view actionParameter = "action";
    // Exactly one of these names the application.
    static constexpr std::string_view desktopIDParameter = "desktopID";
    static constexpr std::string_view nameParameter = "name";
    static constexpr std::string_view pathParameter = "path";
    // Handed to an application that is launched (not to one already running).
    static constexpr std::string_view argumentsParameter = "arguments";
    // A quit that ends the application at once instead of asking it (default false).
    static constexpr std::string_view forceParameter = "force";

    // How an action names its application.
    struct Target {
        enum class By { desktopID, name, path } by;
        std::string value;
    };
    // The running application the target names, when one runs: the desktop id compares with or
    // without ".desktop", the name without regard to letter case.
    static std::optional<RunningApplication> runningApplication(
        const Target& target, const std::vector<RunningApplication>& running);

  protected:
    PluginResult perform(const ActionParameters& params, const ActionContext& context) override;
};

}  // namespace orvex
