#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvex {

// The parts of a link that the link handler and the editor read: scheme, host and query items,
// split from the text the way RFC 3986 describes and with percent escapes decoded in the host and
// in each item. A value type; parsing has no side effects.
struct URLComponents {
    struct QueryItem {
        std::string name;
        // Nothing for an item written without "=", so "a" and "a=" differ.
        std::optional<std::string> value;
        bool operator==(const QueryItem&) const = default;
    };

    std::string scheme;
    // Nothing when the link has no "//" authority.
    std::optional<std::string> host;
    std::string path;
    // Nothing when the link has no "?"; an empty list for a bare "?".
    std::optional<std::vector<QueryItem>> queryItems;

    // Nothing when `text` is not a link: no scheme, a character a link cannot hold (spaces,
    // control characters), or a broken percent escape.
    static std::optional<URLComponents> parse(std::string_view text);

    // The value of the first item called `name`; nothing when there is no such item or it has
    // no value.
    std::optional<std::string> firstValue(std::string_view name) const;
};

}  // namespace orvex
