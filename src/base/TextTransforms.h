#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvex {

// A text cannot be transformed as asked; the message says why, for the user.
class TextTransformError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The transformations of the text-transform action, as pure functions of UTF-8 text. Each throws
// TextTransformError when its input does not allow it. Safe from any thread.
namespace TextTransforms {

enum class CaseChange { upper, lower, title };
// Full Unicode case mapping ("ß" upper-cases to "SS"); `localeID` (an ICU locale such as "tr")
// picks language rules, empty means the process's default locale.
std::string changeCase(std::string_view text, CaseChange change, const std::string& localeID);

// Without leading and trailing white space, Unicode spaces and line breaks included.
std::string trim(std::string_view text);

struct Replacement {
    std::string find;
    std::string replaceWith;
    // `find` is a PCRE2 expression and `replaceWith` may name its groups ("$1", "${name}");
    // otherwise both are taken literally.
    bool regex = false;
    bool caseSensitive = true;
};
// Every occurrence replaced. Throws for an expression that does not compile or a replacement
// that names a group the expression lacks.
std::string replace(std::string_view text, const Replacement& replacement);

// Whether the PCRE2 expression matches somewhere in `text`. Throws for an expression that does
// not compile.
bool matches(std::string_view text, const std::string& expression, bool caseSensitive);

// Unicode case folding, for comparisons that ignore case ("Straße" and "STRASSE" fold alike).
std::string foldCase(std::string_view text);

// Percent-encoding of every byte but the unreserved characters of RFC 3986.
std::string urlEncode(std::string_view text);
// Throws for a "%" without two hexadecimal digits and for bytes that are not UTF-8 text.
std::string urlDecode(std::string_view text);

std::string base64Encode(std::string_view text);
// Surrounding white space is ignored. Throws for text that is not Base64 and for bytes that are
// not UTF-8 text.
std::string base64Decode(std::string_view text);

// The JSON value indented by two spaces, members in their original order.
std::string prettyJSON(std::string_view text);

enum class CountUnit { characters, words, lines };
// Characters are what a reader sees as one (grapheme clusters); words follow the Unicode word
// boundaries, without spaces and punctuation; lines are counted without a final line break.
size_t count(std::string_view text, CountUnit unit);

}  // namespace TextTransforms

}  // namespace orvex
