#define PCRE2_CODE_UNIT_WIDTH 8
#include <gtest/gtest.h>
#include <pcre2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/LogText.h"
#include "base/SystemLog.h"
#include "base/Utf8.h"

namespace orvex {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

TEST(LogTextTest, RedactionCoversHeaderQueryAndKeyValueCredentials) {
    const std::vector<TextCase> cases = {
        // Schemes other than Bearer keep the word and lose the credential.
        {"Authorization: Basic dXNlcjpodW50ZXIy", "Authorization: Basic dX…Iy"},
        {"Proxy-Authorization: Digest abcdefghij", "Proxy-Authorization: Digest ab…ij"},
        {R"({"Authorization": "Basic dXNlcjpodW50ZXIy"})", R"({"Authorization": "Basic dX…Iy"})"},
        {R"({"Authorization": "Bearer abcdefghijkl"})", R"({"Authorization": "Bearer ab…kl"})"},
        // A quoted value is masked up to its closing quote, whatever it holds.
        {R"(password="it's a secret")", R"(password="it…et")"},
        {R"({"password": "ab\"cdefghij"})", R"({"password": "ab…ij"})"},
        {R"(secret='x"yzabcdef', next)", R"(secret='x"…ef', next)"},
        {R"(token="unterminated abcdefgh)", R"(token="un…ed abcdefgh)"},
        // A comma inside a value belongs to it; one followed by a space ends it.
        {"token=abc,defghijk", "token=ab…jk"},
        {"token=abcdefghij, user=bob", "token=ab…ij, user=bob"},
        // More key names and the password of a link.
        {"passwd=hunter2secret", "passwd=hu…et"},
        {"client_credentials: abcdefghij", "client_credentials: ab…ij"},
        {"Cookie: session=abcdefghij", "Cookie: se…ij"},
        {"aws_access_key=AKIAabcdefgh", "aws_access_key=AK…gh"},
        {"fetching https://bob:hunter2secret@example.com/feed",
         "fetching https://bob:hu…et@example.com/feed"},
        // A value ending in symbols that only some libraries count as separate characters is
        // still recognised as masked on the second pass.
        {"token=Bearer\u00a9\u00a9", "token=Be\u2026\u00a9\u00a9"},
        {"Authorization: Bearer\u00a9\u00a9 x", "Authorization: Be\u2026\u00a9\u00a9 x"},
        // A scheme's credential is masked whole, whatever characters it holds, and is seen
        // whole as masked on the second pass.
        {"Authorization: Basic abc%defghij", "Authorization: Basic ab…ij"},
        {R"(apikey:"digest B%rtuvwxyz")", R"(apikey:"digest B%…yz")"},
        // A bot token in a Bot API address.
        {"GET https://api.telegram.org/bot123456:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw/getUpdates",
         "GET https://api.telegram.org/bot123456:AA…aw/getUpdates"},
        {"polling /bot123456:AAHdqTcvCH1vGWJxfSeofSAs0K5PALDsaw/getUpdates",
         "polling /bot123456:AA…aw/getUpdates"},
        // What was left alone stays so.
        {"basic setup done", "basic setup done"},
        {"see https://example.com/a:b@c", "see https://example.com/a:b@c"},
        // A masked value keeps no white space among its kept characters, or it would look like
        // a scheme word and a credential to the next pass.
        {R"(apikey:"digest B Autho%")", R"(apikey:"digest ••••••••")"},
        // A masked form whose kept characters a later pattern would take for a credential is
        // masked to the end at once.
        {std::string("apiapikey:\"digest B) Aut\0\0\0B Aut\0#\0\0@", 37) + std::string(15, '\0') +
             "ho%\"d",
         R"(apiapikey:"digest •••••••"d)"},
    };
    for (const TextCase& c : cases) {
        const std::string once = LogText::redactSecrets(c.input);
        EXPECT_EQ(once, c.expected) << c.input;
        // Logs that pass a text on to another log mask it twice; the second pass changes nothing.
        EXPECT_EQ(LogText::redactSecrets(once), once) << c.input;
    }
}

// Lines without a key word skip the patterns; the result must be exactly what the patterns give,
// for secrets in any case (including the two non-ASCII characters that caseless matching takes
// for ASCII letters), for links, and for text that is not UTF-8.
TEST(LogTextTest, TheQuickCheckSkipsOnlyTextsThePatternsLeaveAlone) {
    std::vector<std::string> corpus = {
        "← tools/call set_agent_identity(name)",
        "→ (154 bytes)",
        "👤 Agent identified as 'bench'",
        "TOKEN=abcdefghij",
        "to\u212Aen=abcdefghij",
        "pa\u017F\u017Fword: \"hunter2 secret\"",
        "PassWd=abcdefghij",
        "Authorization: BASIC dXNlcjpodW50ZXIy",
        "BEARER abcdefghijkl",
        "HTTPS://bob:hunter2secret@example.com",
        "ftp://a:b@c",
        "token=abc\xff"
        "defghij",
        "plain text \xc3\x28 not UTF-8",
        "",
        "café ✓ 🔑",
    };
    // Pieces that the patterns care about, put together in many orders.
    const std::vector<std::string> pieces = {
        "tok",  "en", "TO", "\u212A", "\u017F",  "ecret",   "pass",       "word",
        "=",    ":",  "\"", "'",      " ",       "://",     "https",      "@",
        "api",  "_",  "-",  "key",    "Basic ",  "bearer ", "abcdefghij", "é",
        "\xff", ",",  "x",  "\n",     "\xc2\x85"};
    uint32_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        seed = seed * 1103515245u + 12345u;
        const int count = 1 + static_cast<int>((seed >> 16) % 9);
        for (int piece = 0; piece < count; ++piece) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % pieces.size()];
        }
        corpus.push_back(text);
    }
    for (const std::string& text : corpus) {
        const std::string byPatterns = LogText::redactSecretsByPatterns(text);
        EXPECT_EQ(LogText::redactSecrets(text), byPatterns) << text;
        EXPECT_EQ(LogText::forLine(text), LogText::escapeControlCharacters(byPatterns)) << text;
    }
    EXPECT_FALSE(LogText::mayHoldSecret("← tools/call set_agent_identity(name)"));
    EXPECT_TRUE(LogText::mayHoldSecret("ACCESS-KEY"));
}

// The quick check folds the characters that the patterns' caseless matching equates with ASCII
// letters; a library whose case tables grew would otherwise let a secret through unmasked.
TEST(LogTextTest, TheQuickCheckFoldsEveryCharacterCaselessMatchingTakesForALetter) {
    const std::vector<std::string> words = {
        "apikey",    "api_key",    "api-key",    "token",         "secret",      "password",
        "passwd",    "credential", "cookie",     "privatekey",    "private_key", "private-key",
        "accesskey", "access_key", "access-key", "authorization", "bearer"};
    for (const std::string& word : words) {
        EXPECT_TRUE(LogText::mayHoldSecret(word)) << word;
    }
    const auto encode = [](char32_t c) {
        std::string bytes;
        if (c < 0x800) {
            bytes = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
        } else if (c < 0x10000) {
            bytes = {static_cast<char>(0xE0 | (c >> 12)),
                     static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (c & 0x3F))};
        } else {
            bytes = {
                static_cast<char>(0xF0 | (c >> 18)), static_cast<char>(0x80 | ((c >> 12) & 0x3F)),
                static_cast<char>(0x80 | ((c >> 6) & 0x3F)), static_cast<char>(0x80 | (c & 0x3F))};
        }
        return bytes;
    };
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    const auto compiled = [&](const std::string& source) {
        pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(source.data()), source.size(),
                                         PCRE2_UTF | PCRE2_UCP, &errorCode, &errorOffset, nullptr);
        pcre2_jit_compile(code, PCRE2_JIT_COMPLETE);
        return code;
    };
    pcre2_match_data* data = pcre2_match_data_create(1, nullptr);
    const auto matches = [&](pcre2_code* code, const std::string& bytes) {
        return pcre2_match(code, reinterpret_cast<PCRE2_SPTR>(bytes.data()), bytes.size(), 0, 0,
                           data, nullptr) >= 0;
    };
    pcre2_code* anyLetter = compiled("(?i)^[a-z]$");
    ASSERT_NE(anyLetter, nullptr);
    int found = 0;
    for (char32_t c = 0x80; c <= 0x10FFFF; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || !matches(anyLetter, encode(c))) {
            continue;
        }
        ++found;
        for (char letter = 'a'; letter <= 'z'; ++letter) {
            pcre2_code* one = compiled(std::string("(?i)^") + letter + "$");
            if (matches(one, encode(c))) {
                for (std::string word : words) {
                    if (const size_t at = word.find(letter); at != std::string::npos) {
                        word.replace(at, 1, encode(c));
                        EXPECT_TRUE(LogText::mayHoldSecret(word)) << word;
                    }
                }
            }
            pcre2_code_free(one);
        }
    }
    pcre2_code_free(anyLetter);
    pcre2_match_data_free(data);
    // KELVIN SIGN and LATIN SMALL LETTER LONG S, today; the loop above covers any newcomer.
    EXPECT_GE(found, 2);
}

TEST(LogTextTest, ControlCharactersAreEscapedSoNoTextCanStartALine) {
    const std::vector<TextCase> cases = {
        {"agent\n[2026-01-01T00:00:00Z] forged", "agent\\x0A[2026-01-01T00:00:00Z] forged"},
        {"a\r\nb\tc", "a\\x0D\\x0Ab\\x09c"},
        {"\x1B[31mred\x7F", "\\x1B[31mred\\x7F"},
        {"next\xC2\x85line", "next\\u0085line"},
        {"line\u2028para\u2029end", "line\\u2028para\\u2029end"},
        {"café ✓ 🔑", "café ✓ 🔑"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(LogText::escapeControlCharacters(c.input), c.expected) << c.input;
    }
}

TEST(LogTextTest, LinesAndEntriesAreCappedWithAMarkerOfTheWholeLength) {
    // A three-megabyte value, of two-byte characters so that the cut must respect them.
    std::string huge = "value=";
    while (huge.size() < 3 * 1024 * 1024) {
        huge += "é";
    }
    for (const std::string& kept : {LogText::forLine(huge), LogText::forEntry(huge)}) {
        EXPECT_LE(kept.size(), LogText::kMaxBytes + 64);
        EXPECT_TRUE(isValidUtf8(kept));
        EXPECT_NE(kept.find("cut: the whole message had " + std::to_string(huge.size()) + " bytes"),
                  std::string::npos);
    }
    // A text whose escapes outgrow the cap is capped after escaping.
    const std::string controls(LogText::kMaxBytes, '\n');
    EXPECT_LE(LogText::forLine(controls).size(), LogText::kMaxBytes + 64);
    // Short texts are left whole; entries keep their line breaks.
    EXPECT_EQ(LogText::forLine("short"), "short");
    EXPECT_EQ(LogText::forEntry("two\nlines password=abcdefghij"), "two\nlines password=ab…ij");
    EXPECT_EQ(LogText::capped("abc", 3), "abc");
    EXPECT_EQ(LogText::capped("abcd", 3), "abc [… cut: the whole message had 4 bytes]");
}

TEST(LogTextTest, TheOperatorLogWritesEveryLineRedactedEscapedAndCapped) {
    std::vector<std::string> lines;
    SystemLog::setSink([&](std::string_view line) { lines.emplace_back(line); });
    const Logger activity("Activity");
    activity.log("Step: login failed with password=hunter2secret\n[orvexd] forged line");
    activity.log(std::string(100000, 'x'));
    SystemLog::setSink(nullptr);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0],
              "[Activity] Step: login failed with password=hu…et\\x0A[orvexd] forged line");
    EXPECT_LE(lines[1].size(), LogText::kMaxBytes + 64);
}

}  // namespace
}  // namespace orvex
