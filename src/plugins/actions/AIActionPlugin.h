#pragma once

#include <string>
#include <string_view>

#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Asks a language model through an OpenAI-compatible chat-completions endpoint (a hosted service
// or a local server) and gives its reply as the step's result. The prompt takes the previous
// step's result along; the API key comes from the secret store through the parameter's marker
// and is masked in every failure the endpoint's answer is quoted in. The request runs as the web
// API action's does: off the loop, ended by its time limit or a stop. Stateless; safe from any
// thread.
class AIActionPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::aiAction;
    static constexpr std::string_view baseURLParameter = "baseURL";
    static constexpr std::string_view modelParameter = "model";
    static constexpr std::string_view promptParameter = "prompt";
    static constexpr std::string_view systemPromptParameter = "systemPrompt";
    static constexpr std::string_view includePreviousResultParameter = "includePreviousResult";
    static constexpr std::string_view temperatureParameter = "temperature";
    static constexpr std::string_view maxTokensParameter = "maxTokens";
    static constexpr std::string_view timeoutParameter = "timeout";

    static constexpr std::string_view kDefaultBaseURL = "https://api.openai.com/v1";
    static constexpr double kDefaultTimeoutSeconds = 120;

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;
};

}  // namespace orvex
