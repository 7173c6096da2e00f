#include "plugins/actions/FileURI.h"

#include <cctype>
#include <cstdlib>

#include "plugins/actions/ActionParameters.h"

namespace orvex {

std::string fileURI(const std::filesystem::path& path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path.string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri.push_back(static_cast<char>(c));
        } else {
            uri.push_back('%');
            uri.push_back(kHex[c >> 4]);
            uri.push_back(kHex[c & 0xF]);
        }
    }
    return uri;
}

std::filesystem::path actionPath(const std::string& text, std::string_view parameter) {
    std::filesystem::path path = text;
    if (text == "~" || text.starts_with("~/")) {
        const char* home = std::getenv("HOME");
        if (!home || *home == '\0') {
            throw ParameterError(parameterMessage(parameter, "starts with ~ but HOME is not set"));
        }
        path = std::filesystem::path(home) / text.substr(text.size() > 1 ? 2 : 1);
    }
    if (!path.is_absolute()) {
        throw ParameterError(parameterMessage(parameter, "must be an absolute path"));
    }
    return path.lexically_normal();
}

}  // namespace orvex
