#pragma once

#include <string>
#include <string_view>

#include "model/Action.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Types text into the front application. This system cannot type yet: every run fails and says
// so, like the other kinds that have no plug-in of their own.
class TypeTextPlugin final : public InstantActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::typeText;

    // The action that types a step's output where its output goes to "type": the text, pasted
    // rather than typed key by key.
    static Action resultAction(std::string text);

    PluginResult execute(const Parameters& params) override;
};

}  // namespace orvex
