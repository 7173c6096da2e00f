#pragma once

#include <string>
#include <string_view>

namespace orvex {

// What the web actions say about a request and its answer, kept free of credentials: a failure
// names only the server, never the full address (whose query may hold a key), and a quoted answer
// has every occurrence of the request's secret masked.
namespace HttpText {

// "https://host:port" of an address, without user information, path or query; the text itself
// when it has no "://".
std::string origin(std::string_view url);

// `text` with every occurrence of `secret` replaced by "••••"; unchanged when the secret is
// empty.
std::string withoutSecret(std::string text, std::string_view secret);

// The start of an answer's body for a failure message: at most `limit` bytes cut at a character
// boundary, white space trimmed, bytes that are not UTF-8 replaced, the secret masked.
std::string quoted(std::string_view body, std::string_view secret, size_t limit = 300);

}  // namespace HttpText

}  // namespace orvex
