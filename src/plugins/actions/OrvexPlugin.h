#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "model/AnyCodable.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Controls the engine from a shortcut: toggles it, replays the run history, runs the shortcut
// open in the editor or one named in the parameters, stops every run or the runs of one named
// shortcut. The plug-in only passes the request on;
// the engine installs the handler that carries it out.
class OrvexPlugin final : public InstantActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::orvexControl;
    // One of "toggleEngine", "lastAction", "previousAction", "testEdited", "runByName",
    // "stopAll", "stopByName".
    static constexpr std::string_view commandParameter = "command";
    // The shortcut "runByName" runs and "stopByName" stops.
    static constexpr std::string_view shortcutNameParameter = "shortcutName";

    // Receives (command, shortcut name). It is called on the worker thread that runs the
    // action, so the engine's handler moves the work to the main loop.
    using ControlHandler =
        std::function<void(const std::string&, const std::optional<std::string>&)>;

    // True for the commands that replay the run history; runs of such actions are kept out of
    // the history so that replaying never reorders it.
    static bool isHistoryControl(const Parameters& params);

    // Installed by the engine once; may be replaced or cleared at any time from any thread.
    void setControlHandler(ControlHandler handler);

    PluginResult execute(const Parameters& params) override;

  private:
    std::mutex mutex_;
    ControlHandler handler_;
};

}  // namespace orvex
