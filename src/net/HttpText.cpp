/*
 * Prepares addresses and answer bodies for messages by cutting or masking what should not be
 * shown. The functions keep no state; quoted() builds on withoutSecret().
 */
#include "net/HttpText.h"

#include "base/Utf8.h"

namespace orvex::HttpText {

std::string origin(std::string_view url) {
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) {
        return std::string(url);
    }
    std::string_view authority = url.substr(scheme + 3);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    // The last '@' counts, so an '@' inside the user information does not leave part of it behind.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    return std::string(url.substr(0, scheme + 3)) + std::string(authority);
}

std::string withoutSecret(std::string text, std::string_view secret) {
    if (secret.empty()) {
        return text;
    }
    for (auto found = text.find(secret); found != std::string::npos;
         found = text.find(secret, found)) {
        text.replace(found, secret.size(), "••••");
    }
    return text;
}

std::string quoted(std::string_view body, std::string_view secret, size_t limit) {
    // The secret is masked before the cut, so that a cut cannot leave part of it readable.
    const std::string masked = withoutSecret(sanitizedUtf8(body), secret);
    // A view into `masked`, which therefore has to stay a named local until the result is copied
    // out.
    std::string_view text = utf8PrefixOfBytes(masked, limit);
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    // Trimming comes after the cut, so the result can be shorter than the limit even for a long
    // body.
    text = text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
    return std::string(text);
}

}  // namespace orvex::HttpText
