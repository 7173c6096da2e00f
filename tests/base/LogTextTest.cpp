#include <gtest/gtest.h>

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
