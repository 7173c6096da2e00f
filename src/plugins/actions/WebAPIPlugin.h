#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "net/HttpTransfer.h"
#include "plugins/ActionPlugin.h"
#include "plugins/PluginClassNames.h"

namespace orvex {

// Calls a web API and gives the answer's body, or one value of its JSON, as the step's result.
// The credential comes from the secret store through the parameter's marker and travels only in
// the request: failures name the server and quote the answer with the credential masked. The
// transfer runs on a thread of its own and completes on the main loop; its time limit is a timer
// of the loop and a stop of the run ends it. Stateless; safe from any thread.
class WebAPIPlugin final : public ActionPlugin {
  public:
    static constexpr std::string_view pluginClass = plugin_class::webAPI;
    static constexpr std::string_view urlParameter = "url";
    static constexpr std::string_view methodParameter = "method";
    static constexpr std::string_view headersParameter = "headers";
    static constexpr std::string_view queryParameter = "query";
    static constexpr std::string_view bodyParameter = "body";
    static constexpr std::string_view contentTypeParameter = "contentType";
    static constexpr std::string_view timeoutParameter = "timeout";
    static constexpr std::string_view authenticationParameter = "authentication";
    static constexpr std::string_view usernameParameter = "username";
    static constexpr std::string_view credentialHeaderParameter = "credentialHeader";
    static constexpr std::string_view resultPathParameter = "resultPath";
    // Holds the secret marker of the credential (or, until it is moved, the credential itself).
    static constexpr std::string_view credentialParameter = "credential";
    static constexpr std::string_view credentialAccountPrefix = "web-api-credential-";

    static constexpr double kDefaultTimeoutSeconds = 30;

    void start(const Parameters& params, const ActionContext& context,
               ActionCompletion completion) override;

    // Sends `request` for an action: the answer goes through `interpret` on the loop, a time-out
    // and a failed request become failures that name only the server, and a stop of the run
    // ends the transfer and stops the shortcut. Shared with the AI action.
    using Interpretation = std::function<PluginResult(const HttpResponse&)>;
    static void send(const ActionContext& context, HttpRequest request, double timeoutSeconds,
                     Interpretation interpret, ActionCompletion completion);
};

}  // namespace orvex
