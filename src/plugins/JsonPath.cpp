/*
 * Looks up a value in a JSON document and turns values into text. A path that starts with "/" is
 * read as a pointer, and any other is first rewritten into one. An unreadable path throws, while a
 * readable one that does not fit the document gives nothing.
 */
#include "plugins/JsonPath.h"

#include <stdexcept>

namespace orvex::JsonPath {

namespace {

// "a.b[0].c" as the pointer "/a/b/0/c"; "~" and "/" inside names are escaped as pointers want.
std::string pointerOf(const std::string& path) {
    std::string pointer;
    std::string name;
    bool haveName = false;
    // Writes the pending name as one step of the pointer, or nothing when none is pending, as
    // after "]".
    const auto flush = [&] {
        if (haveName) {
            pointer += "/";
            for (const char c : name) {
                // The name "a/b" becomes "/a~1b", which keeps it a single step.
                pointer += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
            }
        }
        name.clear();
        haveName = false;
    };
    for (size_t index = 0; index < path.size(); ++index) {
        const char c = path[index];
        if (c == '.') {
            // A dot may follow "]" with no name pending, as in "b[0].c"; ".a" and "a..b" throw.
            if (!haveName && (index == 0 || path[index - 1] != ']')) {
                throw std::invalid_argument("an empty name");
            }
            flush();
        } else if (c == '[') {
            flush();
            const auto close = path.find(']', index);
            const std::string number = path.substr(index + 1, close - index - 1);
            // Without a closing bracket `close` is npos, so it has to be rejected before it is
            // used as a position. "a[]" and "a[-1]" fail here too.
            if (close == std::string::npos || number.empty() ||
                number.find_first_not_of("0123456789") != std::string::npos) {
                throw std::invalid_argument("an index that is not a number in brackets");
            }
            pointer += "/" + number;
            index = close;
        } else {
            name += c;
            haveName = true;
        }
    }
    // The loop accepts the dot in "a." because a name stood before it, so a trailing dot is caught
    // here.
    if (!path.empty() && path.back() == '.') {
        throw std::invalid_argument("an empty name");
    }
    flush();
    return pointer;
}

}  // namespace

std::optional<nlohmann::json> find(const nlohmann::json& document, const std::string& path) {
    nlohmann::json::json_pointer pointer;
    try {
        // An empty path gives an empty pointer, which selects the whole document.
        pointer = nlohmann::json::json_pointer(path.starts_with('/') ? path : pointerOf(path));
    } catch (const nlohmann::json::exception&) {
        throw std::invalid_argument("not a JSON pointer");
    }
    try {
        if (!document.contains(pointer)) {
            return std::nullopt;
        }
        return document.at(pointer);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::string text(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get<std::string>();
    }
    if (value.is_null()) {
        return {};
    }
    // Invalid UTF-8 is replaced, where the default handler would make dump() throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace orvex::JsonPath
