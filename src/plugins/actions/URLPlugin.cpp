#include "plugins/actions/URLPlugin.h"

#include <cctype>

#include "platform/Workspace.h"

namespace orvex {

bool URLPlugin::hasScheme(std::string_view url) {
    const size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0 ||
        !std::isalpha(static_cast<unsigned char>(url[0]))) {
        return false;
    }
    for (size_t i = 1; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

PluginResult URLPlugin::perform(const ActionParameters& params, const ActionContext& context) {
    const std::string url = params.requiredText(urlParameter);
    // The address itself is not quoted: links often carry tokens.
    if (!hasScheme(url)) {
        throw ParameterError(parameterMessage(
            urlParameter, "must be an address that starts with its scheme, such as https://"));
    }
    desktopOf(context).workspace->openURL(url);
    return PluginResult::done();
}

}  // namespace orvex
