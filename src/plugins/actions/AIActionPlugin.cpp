/*
 * Sends one chat request built from an action's parameters and turns the answer into the step's
 * result. start first has readConversation check the parameters and build the whole HTTP request,
 * so a bad parameter ends the step before anything is sent. WebAPIPlugin::send then takes the
 * request, the time limit and the completion, and interpretReply reads the response. The API key
 * travels beside the request because interpretReply needs it to mask the endpoint's error text.
 */
#include "plugins/actions/AIActionPlugin.h"

#include <nlohmann/json.hpp>

#include "net/HttpText.h"
#include "plugins/ParameterReader.h"
#include "plugins/actions/WebAPIPlugin.h"
#include "secrets/AIActionKeyStore.h"

namespace orvex {

namespace {

using Plugin = AIActionPlugin;

// What readConversation hands to start. apiKey repeats the key already in the Authorization header
// and stays empty when the action has none.
struct Conversation {
    HttpRequest http;
    double timeoutSeconds = 0;
    std::string apiKey;
};

// Throws ParameterError for the first parameter that is unusable, so the order of the checks
// decides which problem the user sees.
Conversation readConversation(const Parameters& params, const std::string& previousResult) {
    const ParameterReader reader(params);
    std::string base =
        reader.text(Plugin::baseURLParameter).value_or(std::string(Plugin::kDefaultBaseURL));
    // The default stands in only for an absent base URL; an empty text reaches this test and is
    // refused.
    if (!base.starts_with("http://") && !base.starts_with("https://")) {
        throw ParameterReader::error(Plugin::baseURLParameter,
                                     "must start with http:// or https://");
    }
    // The path added below starts with a slash, so a base ending in "/v1//" is cut to "/v1" and
    // the URL ends in "/v1/chat/completions".
    while (base.ends_with('/')) {
        base.pop_back();
    }
    const std::string model = reader.requiredText(Plugin::modelParameter);
    std::string prompt = reader.text(Plugin::promptParameter).value_or("");
    if (reader.flag(Plugin::includePreviousResultParameter, true) && !previousResult.empty()) {
        // The prompt "Sum up" with the previous result "abc" becomes "Sum up", a blank line, then
        // "abc"; without a prompt the previous result is sent alone.
        prompt = prompt.empty() ? previousResult : prompt + "\n\n" + previousResult;
    }
    if (prompt.empty()) {
        throw ParameterReader::error(Plugin::promptParameter,
                                     "is missing and there is no previous result to send");
    }
    nlohmann::json messages = nlohmann::json::array();
    if (auto system = reader.text(Plugin::systemPromptParameter); system && !system->empty()) {
        messages.push_back({{"role", "system"}, {"content", *system}});
    }
    messages.push_back({{"role", "user"}, {"content", prompt}});
    nlohmann::json body = {{"model", model}, {"messages", messages}};
    // Temperature and token limit are sent only when given, which leaves the choice to the
    // endpoint otherwise. Because find has already ruled out absence, the fallbacks passed to
    // number and integer here are never used.
    if (reader.find(Plugin::temperatureParameter) != nullptr) {
        body["temperature"] = reader.number(Plugin::temperatureParameter, 1, 0, 2);
    }
    if (reader.find(Plugin::maxTokensParameter) != nullptr) {
        body["max_tokens"] = reader.integer(Plugin::maxTokensParameter, 0, 1, 1'000'000);
    }

    Conversation conversation;
    conversation.timeoutSeconds =
        reader.number(Plugin::timeoutParameter, Plugin::kDefaultTimeoutSeconds, 0.001, 3600);
    conversation.http.method = "POST";
    conversation.http.url = base + "/chat/completions";
    // By default dump throws on text that is not valid UTF-8, which a previous result may hold;
    // replace puts U+FFFD in place of the bad bytes.
    conversation.http.body = body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    conversation.http.headers.push_back("Content-Type: application/json");
    // A local server may need no key; a hosted one says so in its answer.
    if (auto key = AIActionKeyStore::apiKey(params)) {
        if (key->find_first_of("\r\n") != std::string::npos) {
            throw ParameterReader::error(AIActionKeyStore::apiKeyParameter,
                                         "holds a line break, which a header cannot carry");
        }
        conversation.apiKey = *key;
        conversation.http.headers.push_back("Authorization: Bearer " + *key);
        // With a key attached, a redirect is not followed, so the header isn't carried on to
        // another address.
        conversation.http.followRedirects = false;
    }
    return conversation;
}

// Maps a response to success with the reply's text, or to a failure that says what the endpoint
// answered.
PluginResult interpretReply(const HttpResponse& response, const std::string& apiKey) {
    // With exceptions turned off, a body that is not JSON gives a discarded value, which both
    // branches below test for before reading it.
    const auto document = nlohmann::json::parse(response.body, nullptr, false);
    if (response.status >= 400) {
        std::string detail;
        // The error may be an object with a text "message", a plain string or some other JSON,
        // which is dumped as it is. Without an "error" member the raw body serves as the detail.
        if (!document.is_discarded() && document.contains("error")) {
            const auto& error = document["error"];
            detail = error.is_object() && error.contains("message") && error["message"].is_string()
                         ? error["message"].get<std::string>()
                     : error.is_string() ? error.get<std::string>()
                                         : error.dump();
        } else {
            detail = response.body;
        }
        std::string message =
            "The AI endpoint answered with status " + std::to_string(response.status);
        if (const std::string quoted = HttpText::quoted(detail, apiKey); !quoted.empty()) {
            message += ": " + quoted;
        }
        return PluginResult::failure(std::move(message));
    }
    const nlohmann::json::json_pointer content("/choices/0/message/content");
    // The path is tested before at(), which throws when a part is missing, such as when "choices"
    // is empty or "content" is null and so not a string.
    if (document.is_discarded() || !document.contains(content) ||
        !document.at(content).is_string()) {
        return PluginResult::failure("The AI endpoint's answer holds no reply");
    }
    return PluginResult::success(document.at(content).get<std::string>());
}

}  // namespace

void AIActionPlugin::start(const Parameters& params, const ActionContext& context,
                           ActionCompletion completion) {
    Conversation conversation;
    try {
        // On a ParameterError the completion is called here and send is skipped, so the step is
        // completed by one path or the other.
        conversation = readConversation(params, context.previousResult);
    } catch (const ParameterError& error) {
        completion(PluginResult::failure(error.what()));
        return;
    }
    WebAPIPlugin::send(
        context, std::move(conversation.http), conversation.timeoutSeconds,
        [apiKey = conversation.apiKey](const HttpResponse& response) {
            return interpretReply(response, apiKey);
        },
        std::move(completion));
}

}  // namespace orvex
