/*
 * Splits the text of a link into scheme, host, path and query items. parse() refuses forbidden
 * characters first, then takes the scheme, cuts off the fragment, the query and the authority in
 * that order, and keeps the rest as the path. Splitting comes before percent decoding, so an
 * escaped "&" or "=" stays inside its name or value. A failure at any step gives nothing, not a
 * partly filled result.
 */
#include "links/URLComponents.h"

#include "base/PercentEncoding.h"

namespace orvex {
namespace {

// Plain ranges do not depend on the locale, as isalpha() does, and a UTF-8 byte above 0x7F is
// never a letter.
bool isAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

// Characters outside printable ASCII other than UTF-8 bytes, and the ones RFC 3986 never allows
// unescaped, make the text something other than a link.
bool isForbidden(char c) {
    // Where char is signed, UTF-8 bytes are negative and would wrongly count as below 0x21.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x21 || byte == 0x7F) {
        return true;
    }
    switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return true;
        default:
            return false;
    }
}

}  // namespace

std::optional<URLComponents> URLComponents::parse(std::string_view text) {
    for (char c : text) {
        if (isForbidden(c)) {
            return std::nullopt;
        }
    }

    const size_t colon = text.find(':');
    // Empty text has no colon, so text[0] is read only when there is a character.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(text[0])) {
        return std::nullopt;
    }
    URLComponents components;
    components.scheme = std::string(text.substr(0, colon));
    for (char c : components.scheme) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
    }

    std::string_view rest = text.substr(colon + 1);
    // The fragment goes before the query is looked for, since a "?" after "#" belongs to the
    // fragment: "run?id=5#a?b" keeps the query "id=5".
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    std::optional<std::string_view> query;
    if (const size_t question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        rest = rest.substr(0, question);
    }

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        const size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash);
        // User information before the last "@" is dropped and not kept in any field.
        if (const size_t at = authority.rfind('@'); at != std::string_view::npos) {
            authority.remove_prefix(at + 1);
        }
        // A port follows the last colon, unless the host is a bracketed IPv6 literal.
        if (const size_t portColon = authority.rfind(':');
            portColon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
            authority = authority.substr(0, portColon);
        }
        auto host = PercentEncoding::decode(authority);
        if (!host) {
            return std::nullopt;
        }
        components.host = std::move(*host);
    }

    auto path = PercentEncoding::decode(rest);
    if (!path) {
        return std::nullopt;
    }
    components.path = std::move(*path);

    if (query) {
        std::vector<QueryItem> items;
        std::string_view remaining = *query;
        // A bare "?" never enters the loop and leaves an empty list. "a&&b" gives three items, the
        // middle one with an empty name, while the trailing "&" of "a&" adds none.
        while (!remaining.empty()) {
            const size_t amp = remaining.find('&');
            const std::string_view part = remaining.substr(0, amp);
            remaining =
                amp == std::string_view::npos ? std::string_view{} : remaining.substr(amp + 1);
            QueryItem item;
            // Only the first "=" splits, so "a=b=c" is the item "a" with the value "b=c".
            const size_t equals = part.find('=');
            auto name = PercentEncoding::decode(part.substr(0, equals));
            if (!name) {
                return std::nullopt;
            }
            item.name = std::move(*name);
            if (equals != std::string_view::npos) {
                auto value = PercentEncoding::decode(part.substr(equals + 1));
                if (!value) {
                    return std::nullopt;
                }
                item.value = std::move(*value);
            }
            items.push_back(std::move(item));
        }
        components.queryItems = std::move(items);
    }
    return components;
}

std::optional<std::string> URLComponents::firstValue(std::string_view name) const {
    if (!queryItems) {
        return std::nullopt;
    }
    for (const QueryItem& item : *queryItems) {
        // The first item of that name decides even without a value: for "id&id=5" the answer is
        // nothing, not "5".
        if (item.name == name) {
            return item.value;
        }
    }
    return std::nullopt;
}

}  // namespace orvex
