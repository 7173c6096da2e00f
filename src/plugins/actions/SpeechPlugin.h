#pragma once

#include <string_view>

#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Speaks a text with the desktop's speech service, and by default waits until it has been
// spoken; a stop of the run silences it.
class SpeechPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::speech;
    static constexpr std::string_view textParameter = "text";
    // A voice by name; the system's default when absent.
    static constexpr std::string_view voiceParameter = "voice";
    // Words per minute, 80 to 450.
    static constexpr std::string_view rateParameter = "rate";
    // Whether the step waits for the end of the speech (default true).
    static constexpr std::string_view waitParameter = "wait";

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
