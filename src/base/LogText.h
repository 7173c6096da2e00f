#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace orvex {

// What every log of the system does to a text before it keeps or writes it, in one place: the
// debug log, the operator log (standard error and the journal), the MCP server's log and audit
// trail, and the activity log all go through these, so that no writer can forget a step.
//
// - Secrets are masked: values of key-value pairs whose key names a secret ("password=...",
//   "\"api_key\": \"...\"", quoted values with spaces or quotes inside), the credential after an
//   authorization scheme ("Bearer ...", "Authorization: Basic ..."), and the password of a link
//   ("https://user:password@host").
// - Outside text cannot forge lines: control characters (line breaks included) and the Unicode
//   line separators are written as escapes.
// - Nothing is unbounded: a line or entry keeps at most kMaxBytes of its text, followed by a
//   marker that says how long the whole text was.
//
// Pure functions, safe from any thread.
namespace LogText {

// The most bytes a log line or activity-log entry keeps of one message.
inline constexpr std::size_t kMaxBytes = 16 * 1024;

// A message ready for a line-based log: redacted, escaped and capped.
std::string forLine(std::string_view message);
// A message ready for a log that keeps its entries as values (the activity log): redacted and
// capped, with its line breaks kept.
std::string forEntry(std::string_view message);

// Masks every secret the patterns recognise. Masking again changes nothing.
std::string redactSecrets(std::string_view text);
// False when no pattern of redactSecrets() can match `text`: it holds neither a key word (in any
// case) nor a link's "://". Lets the common line skip the patterns.
bool mayHoldSecret(std::string_view text);
// redactSecrets() without that quick check: every pattern runs on every text. The two give the
// same results; this one is kept so that they can be compared.
std::string redactSecretsByPatterns(std::string_view text);
// True when a key names something secret (an API key, token, password...).
bool isSensitiveKey(std::string_view key);
// A short stand-in for a secret value: bullets for a short one, the first and last two
// characters around an ellipsis for a longer one, which is enough to recognise which value was
// used without writing it out.
std::string mask(std::string_view value);
// Writes control characters as "\xNN" (C0 and DEL) or "\uNNNN" (C1, U+2028, U+2029). `text`
// must be valid UTF-8.
std::string escapeControlCharacters(std::string_view text);
// At most `limit` bytes of `text`, never cutting a UTF-8 sequence apart, followed by a marker
// naming the whole text's length when anything was cut.
std::string capped(std::string_view text, std::size_t limit = kMaxBytes);

}  // namespace LogText
}  // namespace orvex
