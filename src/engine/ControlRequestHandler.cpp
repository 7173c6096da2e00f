/*
 * Turns one request line into one answer line, calling the stop or link callback on the way; a
 * missing callback still yields the ok answer.
 */
#include "engine/ControlRequestHandler.h"

#include "engine/URLSchemeHandler.h"

namespace orvex {

std::string ControlRequestHandler::answer(std::string_view line) const {
    constexpr std::string_view urlVerb = "url ";
    constexpr std::string_view stopVerb = "stop";
    // "stop " with nothing after it has 5 characters, fails this test and ends as an unknown
    // request; "stop Mail" has 9 and yields the name "Mail".
    if (line == stopVerb || (line.starts_with("stop ") && line.size() > stopVerb.size() + 1)) {
        std::optional<std::string> name;
        if (line != stopVerb) {
            name = std::string(line.substr(stopVerb.size() + 1));
        }
        if (onStop_) {
            onStop_(name);
        }
        return std::string(kOk);
    }
    if (!line.starts_with(urlVerb)) {
        return std::string(kUnknownRequest);
    }
    const std::string url(line.substr(urlVerb.size()));
    if (!URLSchemeHandler::isOrvexLink(url)) {
        return std::string(kNotALink);
    }
    if (onURL_) {
        onURL_(url);
    }
    return std::string(kOk);
}

}  // namespace orvex
