#include "plugins/actions/WebAPIPlugin.h"

#include <fmt/format.h>
#include <strings.h>

#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/PercentEncoding.h"
#include "base/Utf8.h"
#include "net/HttpText.h"
#include "plugins/JsonPath.h"
#include "plugins/ParameterReader.h"
#include "secrets/CredentialParameters.h"
#include "secrets/SecretBackend.h"

namespace orvex {

namespace {

using Plugin = WebAPIPlugin;

bool isHeaderName(std::string_view name) {
    if (name.empty()) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == ':' || c == '(' || c == ')' || c == ',' ||
            c == '/' || c == ';' || c == '<' || c == '=' || c == '>' || c == '?' || c == '@' ||
            c == '[' || c == '\\' || c == ']' || c == '{' || c == '}' || c == '"') {
            return false;
        }
    }
    return true;
}

// A header value may not break the request into lines of the user's making.
void checkHeaderValue(std::string_view key, std::string_view value) {
    if (value.find_first_of("\r\n") != std::string_view::npos ||
        value.find('\0') != std::string_view::npos) {
        throw ParameterReader::error(key, "holds a line break, which a header cannot carry");
    }
}

// The text of a map value: text as it is, numbers and truth values as JSON writes them.
std::string scalarText(std::string_view key, const std::string& name, const AnyCodable& value) {
    if (const std::string* text = value.stringValue()) {
        return *text;
    }
    if (const auto truth = value.boolValue()) {
        return *truth ? "true" : "false";
    }
    if (const auto integer = value.intValue()) {
        return std::to_string(*integer);
    }
    if (const auto number = value.doubleValue()) {
        return fmt::format("{}", *number);
    }
    throw ParameterReader::error(key, "has a value that is not text at \"" + name + "\"");
}

const AnyCodable::Map* mapParameter(const ParameterReader& reader, std::string_view key) {
    const AnyCodable* value = reader.find(key);
    if (value == nullptr) {
        return nullptr;
    }
    if (value->mapValue() == nullptr) {
        throw ParameterReader::error(key, "must be an object of names and texts");
    }
    return value->mapValue();
}

struct WebRequest {
    HttpRequest http;
    double timeoutSeconds = 0;
    std::string credential;
    std::optional<std::string> resultPath;
};

WebRequest readRequest(const Parameters& params) {
    const ParameterReader reader(params);
    WebRequest request;
    std::string url = reader.requiredText(Plugin::urlParameter);
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        throw ParameterReader::error(Plugin::urlParameter, "must start with http:// or https://");
    }
    if (url.find_first_of(" \t\r\n") != std::string::npos) {
        throw ParameterReader::error(Plugin::urlParameter, "must not contain white space");
    }
    if (const auto* query = mapParameter(reader, Plugin::queryParameter)) {
        char separator = url.find('?') == std::string::npos ? '?' : '&';
        for (const auto& [name, value] : *query) {
            url += separator + PercentEncoding::encode(name) + "=" +
                   PercentEncoding::encode(scalarText(Plugin::queryParameter, name, value));
            separator = '&';
        }
    }
    request.http.url = std::move(url);
    request.http.method = reader.choice(Plugin::methodParameter,
                                        {"GET", "POST", "PUT", "PATCH", "DELETE", "HEAD"}, "GET");
    bool hasContentType = false;
    if (const auto* headers = mapParameter(reader, Plugin::headersParameter)) {
        for (const auto& [name, value] : *headers) {
            if (!isHeaderName(name)) {
                throw ParameterReader::error(Plugin::headersParameter,
                                             "has a name a header cannot have: \"" + name + "\"");
            }
            const std::string text = scalarText(Plugin::headersParameter, name, value);
            checkHeaderValue(Plugin::headersParameter, text);
            hasContentType = hasContentType || strcasecmp(name.c_str(), "Content-Type") == 0;
            request.http.headers.push_back(name + ": " + text);
        }
    }
    request.http.body = reader.text(Plugin::bodyParameter);
    if (request.http.body && !hasContentType) {
        const std::string type =
            reader.text(Plugin::contentTypeParameter).value_or("application/json");
        checkHeaderValue(Plugin::contentTypeParameter, type);
        request.http.headers.push_back("Content-Type: " + type);
    }
    request.timeoutSeconds =
        reader.number(Plugin::timeoutParameter, Plugin::kDefaultTimeoutSeconds, 0.001, 3600);
    request.resultPath = reader.text(Plugin::resultPathParameter);

    const std::string authentication = reader.choice(Plugin::authenticationParameter,
                                                     {"none", "bearer", "basic", "header"}, "none");
    if (authentication != "none") {
        auto credential = CredentialParameters::resolve(params, Plugin::credentialParameter,
                                                        Plugin::credentialAccountPrefix,
                                                        *SecretBackend::shared());
        if (!credential) {
            throw ParameterReader::error(Plugin::credentialParameter,
                                         "is missing or not found in the secret store");
        }
        checkHeaderValue(Plugin::credentialParameter, *credential);
        request.credential = *credential;
        if (authentication == "bearer") {
            request.http.headers.push_back("Authorization: Bearer " + *credential);
        } else if (authentication == "basic") {
            const std::string user = reader.requiredText(Plugin::usernameParameter);
            checkHeaderValue(Plugin::usernameParameter, user);
            if (user.find(':') != std::string::npos) {
                throw ParameterReader::error(Plugin::usernameParameter, "must not contain \":\"");
            }
            request.http.headers.push_back("Authorization: Basic " +
                                           Base64::encode(user + ":" + *credential));
        } else {
            const std::string header = reader.requiredText(Plugin::credentialHeaderParameter);
            if (!isHeaderName(header)) {
                throw ParameterReader::error(Plugin::credentialHeaderParameter,
                                             "is not a header name");
            }
            request.http.headers.push_back(header + ": " + *credential);
        }
        request.http.followRedirects = false;
    }
    return request;
}

std::string secondsText(double seconds) {
    return fmt::format("{:g} {}", seconds, seconds == 1 ? "second" : "seconds");
}

PluginResult interpretAnswer(const HttpResponse& response, const WebRequest& request) {
    if (response.status >= 400) {
        std::string message = "The server answered with status " + std::to_string(response.status);
        if (const std::string quoted = HttpText::quoted(response.body, request.credential);
            !quoted.empty()) {
            message += ": " + quoted;
        }
        return PluginResult::failure(std::move(message));
    }
    if (!request.resultPath) {
        return PluginResult::success(
            HttpText::withoutSecret(sanitizedUtf8(response.body), request.credential));
    }
    const auto document = nlohmann::json::parse(response.body, nullptr, false);
    if (document.is_discarded()) {
        return PluginResult::failure("The answer is not JSON, so its value at \"" +
                                     *request.resultPath + "\" cannot be read");
    }
    try {
        const auto value = JsonPath::find(document, *request.resultPath);
        if (!value) {
            return PluginResult::failure("The answer has no value at \"" + *request.resultPath +
                                         "\"");
        }
        return PluginResult::success(JsonPath::text(*value));
    } catch (const std::invalid_argument& error) {
        return PluginResult::failure("The parameter \"resultPath\" is not a path: " +
                                     std::string(error.what()));
    }
}

}  // namespace

void WebAPIPlugin::send(const ActionContext& context, HttpRequest request, double timeoutSeconds,
                        Interpretation interpret, ActionCompletion completion) {
    if (context.stop->stopRequested()) {
        completion(PluginResult::stop());
        return;
    }
    const std::string server = HttpText::origin(request.url);
    auto transfer = HttpTransfer::start(
        *context.loop, std::move(request), durationFromSeconds(timeoutSeconds),
        [server, timeoutSeconds, interpret = std::move(interpret),
         completion = std::move(completion)](HttpResponse response) {
            using End = HttpResponse::End;
            switch (response.end) {
                case End::answered:
                    completion(interpret(response));
                    return;
                case End::cancelled:
                    completion(PluginResult::stop());
                    return;
                case End::timedOut:
                    completion(PluginResult::failure("The request to " + server +
                                                     " did not finish within " +
                                                     secondsText(timeoutSeconds)));
                    return;
                case End::tooLarge:
                    completion(PluginResult::failure("The answer from " + server +
                                                     " is larger than 16 MiB"));
                    return;
                case End::failed:
                    completion(PluginResult::failure("The request to " + server +
                                                     " failed: " + response.error));
                    return;
            }
        });
    context.stop->onStop([weak = std::weak_ptr<HttpTransfer>(transfer)] {
        if (auto transfer = weak.lock()) {
            transfer->cancel();
        }
    });
}

void WebAPIPlugin::start(const Parameters& params, const ActionContext& context,
                         ActionCompletion completion) {
    std::shared_ptr<WebRequest> request;
    try {
        request = std::make_shared<WebRequest>(readRequest(params));
    } catch (const ParameterError& error) {
        completion(PluginResult::failure(error.what()));
        return;
    }
    HttpRequest http = request->http;
    send(
        context, std::move(http), request->timeoutSeconds,
        [request](const HttpResponse& response) { return interpretAnswer(response, *request); },
        std::move(completion));
}

}  // namespace orvex
