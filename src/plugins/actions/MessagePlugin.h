#pragma once

#include <string_view>

#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Tells the user something: a passing notification, or an alert with buttons whose answer, the
// title of the button pressed, becomes the step's result. The alert is shown from the main loop
// and the action completes when the user answers it; a stop of the run takes it off the screen.
class MessagePlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::message;
    // "notification" (default) or "alert".
    static constexpr std::string_view styleParameter = "style";
    static constexpr std::string_view titleParameter = "title";
    static constexpr std::string_view messageParameter = "message";
    // An alert's buttons, the first the default; a single "OK" when absent.
    static constexpr std::string_view buttonsParameter = "buttons";
    // An alert's look: "informational" (default), "warning" or "critical".
    static constexpr std::string_view levelParameter = "level";

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
