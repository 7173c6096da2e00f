// Transforms and inspects UTF-8 text, with ICU for case, trimming and segments and PCRE2 for
// searching. ICU works in UTF-16, so those functions convert the text and convert any text result
// back, while PCRE2 reads the UTF-8 bytes directly, which is why the code unit width must be set
// to 8 before its header is included. A pattern is compiled anew for each call and freed with it,
// so calls share no compiled state. Errors from PCRE2, the decoders and the JSON parser are turned
// into TextTransformError.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/TextTransforms.h"

#include <pcre2.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <array>
#include <memory>
#include <nlohmann/json.hpp>

#include "base/Base64.h"
#include "base/PercentEncoding.h"
#include "base/Utf8.h"

namespace orvex::TextTransforms {

namespace {

icu::Locale localeFor(const std::string& localeID) {
    return localeID.empty() ? icu::Locale::getDefault() : icu::Locale(localeID.c_str());
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Percent-encoding and Base64 can carry arbitrary bytes, so both decoders pass their result
// through here before it is returned as text.
std::string requireText(std::string bytes) {
    if (!isValidUtf8(bytes)) {
        throw TextTransformError("The decoded bytes are not UTF-8 text");
    }
    return bytes;
}

struct CodeDeleter {
    void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// PCRE2 cuts a message that does not fit and still ends it with a zero, so the buffer can be read
// as a C string.
std::string pcre2Message(int code) {
    std::array<PCRE2_UCHAR, 256> buffer{};
    pcre2_get_error_message(code, buffer.data(), buffer.size());
    return reinterpret_cast<const char*>(buffer.data());
}

// The pointer returned is never null, since a failed compilation throws. The offset in the message
// counts bytes of the pattern, not characters.
std::unique_ptr<pcre2_code, CodeDeleter> compile(const std::string& pattern, bool regex,
                                                 bool caseSensitive) {
    // Unicode properties give \w, \b and \s their meaning beyond ASCII; a literal search has
    // no such classes, and the library refuses the option there.
    uint32_t options = PCRE2_UTF | (regex ? PCRE2_UCP : PCRE2_LITERAL);
    if (!caseSensitive) {
        options |= PCRE2_CASELESS;
    }
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    std::unique_ptr<pcre2_code, CodeDeleter> code(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                      &errorCode, &errorOffset, nullptr));
    if (!code) {
        throw TextTransformError("The expression does not compile at offset " +
                                 std::to_string(errorOffset) + ": " + pcre2Message(errorCode));
    }
    return code;
}

// Each call of next moves to the end of one segment, so counting the calls counts the segments. In
// word mode, spaces and punctuation are segments too, but carry the status UBRK_WORD_NONE: "Hi,
// you" splits into "Hi", ",", " " and "you" and gives 2 words, against 7 characters. Empty text
// yields DONE at once and so 0.
size_t countSegments(std::string_view text, bool words) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> iterator(
        words ? icu::BreakIterator::createWordInstance(icu::Locale::getDefault(), status)
              : icu::BreakIterator::createCharacterInstance(icu::Locale::getDefault(), status));
    if (U_FAILURE(status)) {
        throw TextTransformError("Text cannot be counted on this system");
    }
    const icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    // The iterator refers to this string rather than owning it, so the string must stay alive and
    // unchanged until the loop ends.
    iterator->setText(unicode);
    size_t count = 0;
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE; end = iterator->next()) {
        if (!words || iterator->getRuleStatus() != UBRK_WORD_NONE) {
            ++count;
        }
    }
    return count;
}

}  // namespace

std::string changeCase(std::string_view text, CaseChange change, const std::string& localeID) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    const icu::Locale locale = localeFor(localeID);
    switch (change) {
        case CaseChange::upper:
            unicode.toUpper(locale);
            break;
        case CaseChange::lower:
            unicode.toLower(locale);
            break;
        case CaseChange::title:
            // With a null iterator ICU finds the word starts itself, by the rules of the locale;
            // the remaining letters of a word become lower case.
            unicode.toTitle(nullptr, locale);
            break;
    }
    return toUtf8(unicode);
}

std::string trim(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    return toUtf8(unicode.trim());
}

// Compiles the pattern, then lets PCRE2 build the whole result in one call, or in two when the
// first buffer is too small. An empty search text is refused because it would match at every
// position; an expression that can match nothing, such as "x*", is still accepted.
std::string replace(std::string_view text, const Replacement& replacement) {
    if (replacement.find.empty()) {
        throw TextTransformError("There is nothing to find");
    }
    const auto code = compile(replacement.find, replacement.regex, replacement.caseSensitive);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    // The overflow option makes PCRE2 work out the full size needed when the buffer is too small,
    // which the second try depends on.
    uint32_t substituteOptions = PCRE2_SUBSTITUTE_GLOBAL | PCRE2_SUBSTITUTE_OVERFLOW_LENGTH;
    if (!replacement.regex) {
        // Without this a "$" in a plain replacement would be read as a group reference.
        substituteOptions |= PCRE2_SUBSTITUTE_LITERAL;
    }
    // The first try uses a buffer a little larger than the text; the library then says how much
    // a result that did not fit needs.
    std::string result(text.size() + replacement.replaceWith.size() + 64, '\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        // The length goes in as the buffer's capacity and comes back as the result's length
        // without its closing zero, or on overflow as the capacity needed with it. Replacing "a"
        // by "bb" in 100 letters "a" starts with 100 + 2 + 64 = 166 bytes, is told 201, and ends
        // with 200.
        PCRE2_SIZE length = result.size();
        const int rc = pcre2_substitute(
            code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(), 0,
            substituteOptions, data.get(), nullptr,
            reinterpret_cast<PCRE2_SPTR>(replacement.replaceWith.data()),
            replacement.replaceWith.size(), reinterpret_cast<PCRE2_UCHAR*>(result.data()), &length);
        if (rc == PCRE2_ERROR_NOMEMORY && attempt == 0) {
            result.assign(length, '\0');
            continue;
        }
        // Zero is no error: nothing matched, and the buffer holds the text unchanged.
        if (rc < 0) {
            throw TextTransformError("The replacement cannot be made: " + pcre2Message(rc));
        }
        result.resize(length);
        return result;
    }
    throw TextTransformError("The replacement cannot be made");
}

bool matches(std::string_view text, const std::string& expression, bool caseSensitive) {
    const auto code = compile(expression, true, caseSensitive);
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(code.get(), nullptr));
    const int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                               0, 0, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) {
        return false;
    }
    // Having no match is an ordinary answer, but other negative codes, such as a match limit
    // reached or text that is not valid UTF-8, must not pass for "no match".
    if (rc < 0) {
        throw TextTransformError("The expression cannot be matched: " + pcre2Message(rc));
    }
    return true;
}

std::string foldCase(std::string_view text) {
    icu::UnicodeString unicode =
        icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), text.size()));
    // Folding takes no locale, so the result does not vary with the process's language.
    return toUtf8(unicode.foldCase());
}

std::string urlEncode(std::string_view text) {
    return PercentEncoding::encode(text);
}

std::string urlDecode(std::string_view text) {
    auto bytes = PercentEncoding::decode(text);
    if (!bytes) {
        throw TextTransformError("The text has a \"%\" without two hexadecimal digits");
    }
    return requireText(std::move(*bytes));
}

std::string base64Encode(std::string_view text) {
    return Base64::encode(text);
}

std::string base64Decode(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    const auto last = text.find_last_not_of(" \t\r\n");
    // Text of white space alone has no first position and becomes an empty view. Otherwise "
    // QQ==\n" has first 1 and last 4, which leaves the 4 characters "QQ==". White space between
    // the digits is left to the decoder.
    const std::string_view trimmed =
        first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
    try {
        return requireText(Base64::decode(trimmed));
    } catch (const Base64Error& error) {
        throw TextTransformError(std::string("The text is not Base64: it has ") + error.what());
    }
}

std::string prettyJSON(std::string_view text) {
    try {
        // The replace handler keeps dump from throwing over a string that is not UTF-8; the catch
        // below takes only parse errors and would let that exception out.
        return nlohmann::ordered_json::parse(text).dump(2, ' ', false,
                                                        nlohmann::json::error_handler_t::replace);
    } catch (const nlohmann::json::parse_error& error) {
        throw TextTransformError("The text is not JSON: " + std::string(error.what()));
    }
}

size_t count(std::string_view text, CountUnit unit) {
    switch (unit) {
        case CountUnit::characters:
            return countSegments(text, false);
        case CountUnit::words:
            return countSegments(text, true);
        case CountUnit::lines:
            break;
    }
    if (text.empty()) {
        return 0;
    }
    size_t lines = 1;
    // The last byte is left out, so a final line break opens no further line: "a\nb\n" has one
    // break among its first three bytes and counts as 2 lines.
    for (size_t index = 0; index + 1 < text.size(); ++index) {
        lines += text[index] == '\n' ? 1 : 0;
    }
    return lines;
}

}  // namespace orvex::TextTransforms
