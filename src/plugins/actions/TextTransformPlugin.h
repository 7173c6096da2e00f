#pragma once

#include <string>
#include <string_view>

#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Changes a text (the previous step's result unless the action gives one) and gives the changed
// text as its result: case changes, trimming, replacing, URL and Base64 coding, JSON layout and
// counting. Stateless; safe from any thread.
class TextTransformPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::textTransform;
    static constexpr std::string_view operationParameter = "operation";
    static constexpr std::string_view textParameter = "text";
    static constexpr std::string_view localeParameter = "locale";
    static constexpr std::string_view findParameter = "find";
    static constexpr std::string_view replaceWithParameter = "replaceWith";
    static constexpr std::string_view regexParameter = "regex";
    static constexpr std::string_view caseSensitiveParameter = "caseSensitive";
    static constexpr std::string_view unitParameter = "unit";

    // The work is done before start() returns.
    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;

    static PluginResult transform(const Parameters& params, const std::string& previousResult);
};

}  // namespace orvex
