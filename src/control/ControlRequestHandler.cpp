#include "control/ControlRequestHandler.h"

#include "base/JsonInput.h"
#include "links/URLSchemeHandler.h"

namespace orvex {

std::string ControlRequestHandler::answer(std::string_view line) const {
    std::string answered;
    answerOneLine(line, [&answered](std::string text) { answered = std::move(text); });
    return answered;
}

void ControlRequestHandler::answerOneLine(std::string_view line, const Reply& reply) const {
    constexpr std::string_view urlVerb = "url ";
    constexpr std::string_view stopVerb = "stop";
    if (line == stopVerb || (line.starts_with("stop ") && line.size() > stopVerb.size() + 1)) {
        std::optional<std::string> name;
        if (line != stopVerb) {
            name = std::string(line.substr(stopVerb.size() + 1));
        }
        if (onStop_) {
            onStop_(name, reply);
        } else {
            reply(std::string(kOk));
        }
        return;
    }
    if (!line.starts_with(urlVerb)) {
        reply(std::string(kUnknownRequest));
        return;
    }
    const std::string url(line.substr(urlVerb.size()));
    if (!URLSchemeHandler::isOrvexLink(url)) {
        reply(std::string(kNotALink));
        return;
    }
    if (onURL_) {
        onURL_(url);
    }
    reply(std::string(kOk));
}

void ControlRequestHandler::answer(std::string_view line, const Reply& reply) const {
    if (!line.starts_with('{')) {
        answerOneLine(line, reply);
        return;
    }
    const nlohmann::json request = parseOutsideJson(line);
    if (!request.is_object()) {
        reply(failure("the request is not a JSON object"));
        return;
    }
    const auto version = request.find("v");
    if (version == request.end() || !version->is_number_integer() ||
        version->get<int64_t>() != kProtocolVersion) {
        reply(failure("unsupported protocol version (this daemon speaks version " +
                      std::to_string(kProtocolVersion) + ")"));
        return;
    }
    const auto name = request.find("request");
    if (name == request.end() || !name->is_string()) {
        reply(failure("the request has no \"request\" name"));
        return;
    }
    if (!onRequest_) {
        reply(failure("unknown request '" + name->get<std::string>() + "'"));
        return;
    }
    onRequest_(request, reply);
}

std::string ControlRequestHandler::success(nlohmann::json fields) {
    fields["v"] = kProtocolVersion;
    fields["ok"] = true;
    return fields.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ControlRequestHandler::failure(std::string_view error) {
    const nlohmann::json answer = {
        {"v", kProtocolVersion}, {"ok", false}, {"error", std::string(error)}};
    return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvex
