#include "engine/ControlRequestHandler.h"

#include "engine/URLSchemeHandler.h"

namespace orvex {

std::string ControlRequestHandler::answer(std::string_view line) const {
    constexpr std::string_view urlVerb = "url ";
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
