#define PCRE2_CODE_UNIT_WIDTH 8
#include "base/LogText.h"

#include <pcre2.h>
#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/Utf8.h"

namespace orvex::LogText {

namespace {

// A compiled expression, shared by every thread: PCRE2 allows concurrent matching against one
// compiled pattern as long as each match has its own match data.
class Pattern {
  public:
    explicit Pattern(std::string_view source) {
        int errorCode = 0;
        PCRE2_SIZE errorOffset = 0;
        // UTF and UCP give \w, \s and \b their Unicode meaning, so that a key or a separator
        // outside ASCII is recognised the same way as its ASCII counterpart.
        code_ = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                              PCRE2_UTF | PCRE2_UCP, &errorCode, &errorOffset, nullptr);
        if (code_ == nullptr) {
            throw std::logic_error("invalid redaction pattern");
        }
        // The compiler is an optimisation only; when it is unavailable the interpreter runs.
        pcre2_jit_compile(code_, PCRE2_JIT_COMPLETE);
    }
    ~Pattern() { pcre2_code_free(code_); }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;

    const pcre2_code* code() const { return code_; }

  private:
    pcre2_code* code_ = nullptr;
};

// The words that make a key name a secret. The key-value patterns are built from the same list
// as isSensitiveKey(), so that the two never disagree.
constexpr std::array<std::string_view, 17> kSensitiveWords = {
    "apikey",    "api_key",    "api-key",    "token",         "secret",      "password",
    "passwd",    "credential", "cookie",     "privatekey",    "private_key", "private-key",
    "accesskey", "access_key", "access-key", "authorization", "bearer"};

std::string sensitiveKeyExpression() {
    std::string words;
    for (std::string_view word : kSensitiveWords) {
        if (!words.empty()) {
            words += "|";
        }
        words += word;
    }
    return R"re(["']?[\w.-]*(?:)re" + words + R"re()[\w.-]*["']?\s*(?:=>|=|:)\s*)re";
}

// Static locals are initialised once even when several threads arrive at the same time.
//
// A key naming a secret, then its value: a double-quoted or single-quoted value up to its closing
// quote (spaces, the other quote and backslash escapes inside), or a bare value up to white space
// or a separator; commas inside a bare value belong to it ("token=ab,cd"), one followed by
// white space ends it.
const Pattern& keyValuePattern() {
    static const Pattern pattern(
        "(?i)(" + sensitiveKeyExpression() +
        R"re()(?:"((?:[^"\\]++|\\.)*+)"|'((?:[^'\\]++|\\.)*+)'|(["']?)([^\s,;"'\]\)\}]+(?:,[^\s,;"'\]\)\}]+)*+)(["']?)))re");
    return pattern;
}

// A credential after an authorization scheme other than Bearer, where a key names a secret:
// "Authorization: Basic dXNlcjpwYXNz". The credential runs to the next white space or separator,
// whatever it holds, so that no part of it is left out and a value masked already is seen whole.
const Pattern& keyedSchemePattern() {
    static const Pattern pattern(
        "(?i)(" + sensitiveKeyExpression() +
        R"re(["']?(?:basic|digest|negotiate|ntlm)\s+)([^\s,;"'\]\)\}]++))re");
    return pattern;
}

const Pattern& bearerPattern() {
    static const Pattern pattern(R"re((?i)\b(bearer\s+)([A-Za-z0-9._~+/=-]{6,}))re");
    return pattern;
}

// The password of a link's user information: "https://user:password@host".
const Pattern& userInfoPattern() {
    static const Pattern pattern(R"re((?i)\b([a-z][a-z0-9+.-]*://[^\s/:@"']+:)([^\s/@"']+)@)re");
    return pattern;
}

// A Telegram bot token in a Bot API address ("/bot123456:AA.../getUpdates"): the token is part
// of the path, where neither a key name nor a scheme announces it.
const Pattern& botTokenPattern() {
    static const Pattern pattern(R"re((/bot\d{3,}:)([A-Za-z0-9_-]{20,}))re");
    return pattern;
}

// Replaces what follows a failed match in place of the unchecked text. A failure (a match limit
// on a pathological line) must never let the rest of the line out unredacted.
constexpr std::string_view kUncheckedRest = "[rest of message withheld: not checked for secrets]";

struct MatchDataDeleter {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};

// The captured groups of one match.
class Groups {
  public:
    Groups(std::string_view subject, const PCRE2_SIZE* ovector) : subject_(subject), ov_(ovector) {}
    bool isSet(int group) const { return ov_[2 * group] != PCRE2_UNSET; }
    std::string_view operator[](int group) const {
        const PCRE2_SIZE start = ov_[2 * group];
        if (start == PCRE2_UNSET) {
            return {};
        }
        return subject_.substr(start, ov_[2 * group + 1] - start);
    }

  private:
    std::string_view subject_;
    const PCRE2_SIZE* ov_;
};

// Rewrites every match of `pattern` in `text`, leaving the text between matches as it is.
// `replacement` returns the new text of a match, or nothing to keep the match unchanged. `text`
// must be valid UTF-8.
std::string replaceMatches(
    const Pattern& pattern, std::string_view text,
    const std::function<std::optional<std::string>(const Groups&)>& replacement) {
    std::unique_ptr<pcre2_match_data, MatchDataDeleter> data(
        pcre2_match_data_create_from_pattern(pattern.code(), nullptr));
    if (!data) {
        return std::string(kUncheckedRest);
    }
    std::string result;
    result.reserve(text.size());
    PCRE2_SIZE offset = 0;
    while (offset < text.size()) {
        const int status =
            pcre2_match(pattern.code(), reinterpret_cast<PCRE2_SPTR>(text.data()), text.size(),
                        offset, PCRE2_NO_UTF_CHECK, data.get(), nullptr);
        if (status == PCRE2_ERROR_NOMATCH) {
            break;
        }
        if (status < 0) {
            result += kUncheckedRest;
            return result;
        }
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
        const PCRE2_SIZE start = ovector[0];
        const PCRE2_SIZE end = ovector[1];
        result.append(text.substr(offset, start - offset));
        const Groups groups(text, ovector);
        if (auto replaced = replacement(groups)) {
            result += *replaced;
        } else {
            result.append(groups[0]);
        }
        // Neither pattern can match the empty text, so every match moves the search on.
        offset = end;
    }
    if (offset < text.size()) {
        result.append(text.substr(offset));
    }
    return result;
}

icu::UnicodeString fromUTF8(std::string_view text) {
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

// Messages come from plug-in output, files and the network and are not always valid UTF-8. Each
// ill-formed sequence becomes U+FFFD, so the whole message can be searched and the line written
// to the file is valid UTF-8.
// Lines that may hold a secret all come through here, so this is done without ICU: a program that
// only logs (an idle `orvex mcp`) then never brings ICU's code into memory.
std::string validUTF8(std::string_view text) {
    return utf8ReplacingIllFormedSubparts(text);
}

std::string lowercased(std::string_view text) {
    return toUTF8(fromUTF8(text).toLower(icu::Locale::getRoot()));
}

// How many characters a reader sees in `text`: grapheme clusters as ICU counts them, which is how
// mask() counts them too. (The regular expression library's clusters differ for some symbol
// pairs, so a masked value would not be recognised and would be masked again.)
size_t characterCount(const icu::UnicodeString& text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        return static_cast<size_t>(text.countChar32());
    }
    characters->setText(text);
    size_t count = 0;
    while (characters->next() != icu::BreakIterator::DONE) {
        ++count;
    }
    return count;
}

// A value that mask() wrote: three or more bullets, or two characters, an ellipsis and two
// characters.
bool isMasked(std::string_view value) {
    const icu::UnicodeString text = fromUTF8(value);
    constexpr char16_t kBullet = u'\u2022';
    constexpr char16_t kEllipsis = u'\u2026';
    bool onlyBullets = text.length() >= 3;
    for (int32_t index = 0; index < text.length() && onlyBullets; ++index) {
        onlyBullets = text.charAt(index) == kBullet;
    }
    if (onlyBullets) {
        return true;
    }
    for (int32_t at = text.indexOf(kEllipsis); at >= 0; at = text.indexOf(kEllipsis, at + 1)) {
        if (characterCount(icu::UnicodeString(text, 0, at)) == 2 &&
            characterCount(icu::UnicodeString(text, at + 1)) == 2) {
            return true;
        }
    }
    return false;
}

// The scheme words whose credential follows after a space; a value that is only such a word is
// left to the scheme passes, which mask the credential instead of the word.
bool isSchemeWord(std::string_view value) {
    const std::string lower = lowercased(value);
    return lower == "bearer" || lower == "basic" || lower == "digest" || lower == "negotiate" ||
           lower == "ntlm";
}

// The masked form of a quoted value: a value that starts with a scheme word keeps the word.
// Nothing when the value is masked already.
std::optional<std::string> maskedQuotedValue(std::string_view inner) {
    const size_t space = inner.find_first_of(" \t");
    if (space != std::string_view::npos && space > 0 && isSchemeWord(inner.substr(0, space))) {
        const size_t rest = inner.find_first_not_of(" \t", space);
        if (rest == std::string_view::npos || isMasked(inner.substr(rest))) {
            return std::nullopt;
        }
        return std::string(inner.substr(0, rest)) + mask(inner.substr(rest));
    }
    if (isMasked(inner)) {
        return std::nullopt;
    }
    return mask(inner);
}

std::optional<std::string> maskedKeyValue(const Groups& groups) {
    std::string replaced(groups[1]);
    for (const auto& [group, quote] : {std::pair{2, '"'}, std::pair{3, '\''}}) {
        if (groups.isSet(group)) {
            const auto masked = maskedQuotedValue(groups[group]);
            if (!masked) {
                return std::nullopt;
            }
            replaced += quote;
            replaced += *masked;
            replaced += quote;
            return replaced;
        }
    }
    // "Authorization: Bearer abc…" is left to the scheme passes, which mask the credential
    // instead of the word.
    if (isSchemeWord(groups[5]) || isMasked(groups[5])) {
        return std::nullopt;
    }
    replaced += groups[4];
    replaced += mask(groups[5]);
    replaced += groups[6];
    return replaced;
}

std::string cutMarker(size_t wholeSize) {
    return " [\u2026 cut: the whole message had " + std::to_string(wholeSize) + " bytes]";
}

// Runs `transform` on at most kMaxBytes of `message` and caps its result, so that a message of
// any size costs a bounded amount of work and memory.
std::string bounded(std::string_view message,
                    const std::function<std::string(std::string_view)>& transform) {
    const std::string_view head = utf8PrefixOfBytes(message, kMaxBytes);
    std::string result = transform(head);
    if (head.size() == message.size() && result.size() <= kMaxBytes) {
        return result;
    }
    result = std::string(utf8PrefixOfBytes(result, kMaxBytes));
    return result + cutMarker(message.size());
}

// True when escapeControlCharacters() would change `text`.
bool holdsControlCharacters(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            return true;
        }
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if ((byte == 0xC2 && next >= 0x80 && next <= 0x9F) ||
            (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9))) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::string forLine(std::string_view message) {
    // Most lines need nothing done: short, printable, valid UTF-8 and without a key word.
    if (message.size() <= kMaxBytes && !holdsControlCharacters(message) && isValidUtf8(message) &&
        !mayHoldSecret(message)) {
        return std::string(message);
    }
    return bounded(message, [](std::string_view text) {
        return escapeControlCharacters(redactSecrets(text));
    });
}

std::string forEntry(std::string_view message) {
    return bounded(message, [](std::string_view text) { return redactSecrets(text); });
}

namespace {

// One pass of every pattern over valid UTF-8.
std::string redactOnce(const std::string& valid) {
    const std::string keyValuesMasked = replaceMatches(keyValuePattern(), valid, maskedKeyValue);
    // Every pass leaves a value that is already masked as it is, so masking twice changes
    // nothing.
    const auto maskCredential = [](const Groups& groups) -> std::optional<std::string> {
        if (isMasked(groups[2])) {
            return std::nullopt;
        }
        return std::string(groups[1]) + mask(groups[2]);
    };
    const std::string schemesMasked =
        replaceMatches(keyedSchemePattern(), keyValuesMasked, maskCredential);
    const std::string bearersMasked =
        replaceMatches(bearerPattern(), schemesMasked, maskCredential);
    const std::string linksMasked = replaceMatches(
        userInfoPattern(), bearersMasked, [&](const Groups& groups) -> std::optional<std::string> {
            auto masked = maskCredential(groups);
            return masked ? std::optional(*masked + "@") : std::nullopt;
        });
    return replaceMatches(botTokenPattern(), linksMasked, maskCredential);
}

}  // namespace

bool mayHoldSecret(std::string_view text) {
    // The patterns match caselessly with Unicode case folding, under which two characters
    // outside ASCII equal ASCII letters: KELVIN SIGN is a "k" and LATIN SMALL LETTER LONG S an
    // "s". Folding those and the ASCII capitals, and writing every other non-ASCII character as
    // a byte that no key word holds, keeps this check from missing a text a pattern would match.
    // One buffer per thread: logging a line allocates nothing here once it has grown.
    thread_local std::string folded;
    folded.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            folded.push_back(static_cast<char>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte));
        } else if (text.substr(i, 3) == "\u212A") {
            folded.push_back('k');
            i += 2;
        } else if (text.substr(i, 2) == "\u017F") {
            folded.push_back('s');
            i += 1;
        } else {
            folded.push_back('\x80');
        }
    }
    // Every pattern needs a key word, "bearer" (one of them), the "://" of a link or the "/bot"
    // of a bot token in a Bot API path. Words are
    // compared only where one of them can start.
    static const std::array<std::vector<std::string_view>, 256> wordsByFirstByte = [] {
        std::array<std::vector<std::string_view>, 256> words;
        for (std::string_view word : kSensitiveWords) {
            words[static_cast<unsigned char>(word.front())].push_back(word);
        }
        words[':'].push_back("://");
        words['/'].push_back("/bot");
        return words;
    }();
    const std::string_view view(folded);
    for (size_t i = 0; i < view.size(); ++i) {
        const auto& words = wordsByFirstByte[static_cast<unsigned char>(view[i])];
        if (words.empty()) {
            continue;
        }
        // Every word has a second byte: most places are ruled out by it without a comparison.
        const char next = i + 1 < view.size() ? view[i + 1] : '\0';
        for (std::string_view word : words) {
            if (word[1] == next && view.substr(i).starts_with(word)) {
                return true;
            }
        }
    }
    return false;
}

std::string redactSecrets(std::string_view text) {
    // Most lines hold no key word at all; they are valid UTF-8 already and no pattern can match
    // them, so they are kept as they are without running the patterns.
    if (isValidUtf8(text) && !mayHoldSecret(text)) {
        return std::string(text);
    }
    return redactSecretsByPatterns(text);
}

std::string redactSecretsByPatterns(std::string_view text) {
    // A masked value keeps a few characters of what it hid, and those can, in rare shapes, look
    // like a credential again to the patterns; passes repeat until nothing changes (a value only
    // ever loses characters to bullets, so this ends within a few passes), so that a log that
    // takes a line from another masks nothing twice.
    // A pass that changes nothing has reached that point already: most lines hold no secret and
    // cost one pass.
    const std::string valid = validUTF8(text);
    std::string current = redactOnce(valid);
    if (current == valid) {
        return current;
    }
    for (int pass = 0; pass < 4; ++pass) {
        std::string next = redactOnce(current);
        if (next == current) {
            break;
        }
        current = std::move(next);
    }
    return current;
}

std::string escapeControlCharacters(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F) {
            result += "\\x";
            result.push_back(kHex[byte >> 4]);
            result.push_back(kHex[byte & 0x0F]);
            continue;
        }
        // C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F") and the line and paragraph
        // separators (U+2028, U+2029) end a line for some readers too.
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        const auto third = i + 2 < text.size() ? static_cast<unsigned char>(text[i + 2]) : 0;
        if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
            result += "\\u00";
            result.push_back(kHex[next >> 4]);
            result.push_back(kHex[next & 0x0F]);
            i += 1;
            continue;
        }
        if (byte == 0xE2 && next == 0x80 && (third == 0xA8 || third == 0xA9)) {
            result += third == 0xA8 ? "\\u2028" : "\\u2029";
            i += 2;
            continue;
        }
        result.push_back(static_cast<char>(byte));
    }
    return result;
}

std::string capped(std::string_view text, size_t limit) {
    if (text.size() <= limit) {
        return std::string(text);
    }
    return std::string(utf8PrefixOfBytes(text, limit)) + cutMarker(text.size());
}

bool isSensitiveKey(std::string_view key) {
    const std::string lower = lowercased(key);
    return std::any_of(kSensitiveWords.begin(), kSensitiveWords.end(), [&](std::string_view word) {
        return lower.find(word) != std::string::npos;
    });
}

std::string mask(std::string_view value) {
    const icu::UnicodeString text = fromUTF8(value);
    int32_t start = 0;
    int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start))) {
        start = text.moveIndex32(start, 1);
    }
    while (end > start && u_isUWhiteSpace(text.char32At(text.moveIndex32(end, -1)))) {
        end = text.moveIndex32(end, -1);
    }
    const icu::UnicodeString trimmed(text, start, end - start);
    if (trimmed.isEmpty()) {
        return {};
    }

    // Characters are what a reader sees (grapheme clusters), so an accented letter or an emoji
    // is never cut in half.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> characters(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !characters) {
        return "\u2022\u2022\u2022";
    }
    characters->setText(trimmed);
    std::vector<int32_t> boundaries;
    for (int32_t boundary = characters->first(); boundary != icu::BreakIterator::DONE;
         boundary = characters->next()) {
        boundaries.push_back(boundary);
    }
    const size_t count = boundaries.size() - 1;
    // The kept characters must not hold white space: a masked value that still looked like a
    // scheme word and a credential ("B …o%") would be masked again by the next log that takes it.
    const auto keepsWhiteSpace = [&] {
        for (const int32_t at :
             {boundaries[0], boundaries[1], boundaries[count - 2], boundaries[count - 1]}) {
            if (u_isUWhiteSpace(trimmed.char32At(at))) {
                return true;
            }
        }
        return false;
    };
    if (count < 8 || keepsWhiteSpace()) {
        std::string bullets;
        for (size_t index = 0; index < std::max<size_t>(count, 3); ++index) {
            bullets += "\u2022";
        }
        return bullets;
    }
    const int32_t headEnd = boundaries[2];
    const int32_t tailStart = boundaries[count - 2];
    return toUTF8(icu::UnicodeString(trimmed, 0, headEnd)) + "\u2026" +
           toUTF8(icu::UnicodeString(trimmed, tailStart));
}

}  // namespace orvex::LogText
