#pragma once

#include <string>
#include <string_view>

#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"
#include "plugins/actions/ActionPluginRegistry.h"

namespace orvex {

// Runs a JavaScript script with the previous step's result in its global `input` and gives the
// value of its last statement as the step's result. Each script runs in a process of its own
// (the "orvex-javascript" helper, with the Duktape engine), watched by the main loop: the time
// limit and a stop of the run end that process, the helper bounds the engine's memory, and the
// engine offers nothing that reaches files, processes or the network. Stateless apart from its
// helper's path; safe from any thread.
class JavaScriptPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::javaScript;
    static constexpr std::string_view scriptParameter = "script";
    static constexpr std::string_view inputParameter = "input";
    static constexpr std::string_view timeoutParameter = "timeout";
    static constexpr std::string_view memoryLimitParameter = "memoryLimitMB";

    static constexpr double kDefaultTimeoutSeconds = 10;
    static constexpr int64_t kDefaultMemoryLimitMB = 64;

    explicit JavaScriptPlugin(const ActionPluginHost& host);
    explicit JavaScriptPlugin(std::string runner);

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
    // Placeholders in the script go in as string literals, so that outside text stays text.
    PlaceholderQuoting placeholderQuoting(std::string_view parameter,
                                          const Parameters&) const override {
        return parameter == scriptParameter ? PlaceholderQuoting::javaScriptString
                                            : PlaceholderQuoting::none;
    }

  private:
    std::string runner_;
};

}  // namespace orvex
