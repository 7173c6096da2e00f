/*
 * Checks TextTransformPlugin through its static transform(), which takes the parameters and the
 * previous step's text and returns the result directly, so no loop, clock or fixture is needed.
 * One table covers the changes that succeed and another the failures with their exact messages.
 * Messages that end in a library's own wording are compared by their beginning, and a last test
 * covers output much longer than its input.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "plugins/actions/TextTransformPlugin.h"
#include "support/PluginResultPrinting.h"

namespace orvex {
namespace {

using ::testing::HasSubstr;

// Shared by both tables: `expected` is the output text in the first and the failure message in the
// second.
struct Case {
    Parameters params;
    std::string previousResult;
    std::string expected;
};

TEST(TextTransformPluginTest, EachOperationGivesTheChangedText) {
    // "ß" becomes "SS", so uppercasing can lengthen a text, and the Turkish locale gives a dotted
    // capital I. Trim also removes the wide spaces U+3000 and U+2003 but keeps inner ones. Without
    // `regex`, the dot and "$1" are plain characters. In "café été" the first é follows a letter,
    // so \b matches at the second word alone. Decoding leaves "+" as it is. Characters are counted
    // as a reader sees them: e with its accent, the thumb with its skin tone, and x make 3. A
    // final newline starts no new line, so "one\ntwo\n" has 2.
    const Case cases[] = {
        {{{"operation", "uppercase"}}, "straße", "STRASSE"},
        {{{"operation", "uppercase"}, {"locale", "tr"}}, "istanbul", "İSTANBUL"},
        {{{"operation", "lowercase"}, {"text", "ÀB Ç"}}, "ignored", "àb ç"},
        {{{"operation", "titlecase"}}, "hello wORLD", "Hello World"},
        {{{"operation", "trim"}}, "\u3000 \tinner  space\n\u2003", "inner  space"},
        {{{"operation", "replace"}, {"find", "a.b"}, {"replaceWith", "$1"}}, "a.b axb", "$1 axb"},
        {{{"operation", "replace"},
          {"find", "(\\w+)@(\\w+)"},
          {"replaceWith", "$2 at $1"},
          {"regex", true}},
         "me@home, you@work",
         "home at me, work at you"},
        {{{"operation", "replace"},
          {"find", "HELLO"},
          {"replaceWith", "X"},
          {"caseSensitive", false}},
         "hello Hello hellO",
         "X X X"},
        {{{"operation", "replace"}, {"find", "\\bé\\w*"}, {"replaceWith", "X"}, {"regex", true}},
         "café été",
         "café X"},
        {{{"operation", "urlEncode"}}, "a b&c/é~", "a%20b%26c%2F%C3%A9~"},
        {{{"operation", "urlDecode"}}, "a%20b%26c%2f%C3%A9+", "a b&c/é+"},
        {{{"operation", "base64Encode"}}, "héllo", "aMOpbGxv"},
        {{{"operation", "base64Decode"}}, " aMOpbGxv\n", "héllo"},
        {{{"operation", "base64Decode"}}, "aGk", "hi"},
        {{{"operation", "prettyJSON"}},
         R"({"b":1,"a":[true,"é"]})",
         "{\n  \"b\": 1,\n  \"a\": [\n    true,\n    \"é\"\n  ]\n}"},
        {{{"operation", "count"}}, "e\u0301👍🏽x", "3"},
        {{{"operation", "count"}, {"unit", "words"}}, "Hello, world! It's me.", "4"},
        {{{"operation", "count"}, {"unit", "lines"}}, "one\ntwo\n", "2"},
        {{{"operation", "count"}, {"unit", "lines"}}, "", "0"},
    };
    for (const Case& c : cases) {
        // `text`, when given, takes the place of the previous result, which is why one case passes
        // "ignored".
        EXPECT_EQ(TextTransformPlugin::transform(c.params, c.previousResult),
                  PluginResult::success(c.expected))
            << *c.params.at("operation").stringValue() << " of " << c.previousResult;
    }
}

TEST(TextTransformPluginTest, ParametersAndTextsThatDoNotAllowTheChangeFailWithTheReason) {
    // The pattern "(" is one character long, so the missing parenthesis is noticed at offset 1,
    // its end. "%FF" and "/w==" both decode without trouble to the byte 0xFF, which is not UTF-8,
    // so they fail after decoding and not during it. "\xC3" opens a two-byte sequence that has no
    // second byte, so the input itself is refused before uppercasing.
    const Case cases[] = {
        {{}, "x", "The parameter \"operation\" is missing"},
        {{{"operation", "reverse"}},
         "x",
         "The parameter \"operation\" must be one of: uppercase, lowercase, titlecase, trim, "
         "replace, urlEncode, urlDecode, base64Encode, base64Decode, prettyJSON, count"},
        {{{"operation", "trim"}, {"text", 3}}, "x", "The parameter \"text\" must be text"},
        {{{"operation", "replace"}}, "x", "The parameter \"find\" is missing"},
        {{{"operation", "replace"}, {"find", "("}, {"regex", true}},
         "x",
         "The expression does not compile at offset 1: missing closing parenthesis"},
        {{{"operation", "urlDecode"}},
         "50%zz",
         "The text has a \"%\" without two hexadecimal digits"},
        {{{"operation", "urlDecode"}}, "%FF", "The decoded bytes are not UTF-8 text"},
        {{{"operation", "base64Decode"}},
         "abc!",
         "The text is not Base64: it has a character outside its alphabet"},
        {{{"operation", "base64Decode"}}, "/w==", "The decoded bytes are not UTF-8 text"},
        {{{"operation", "count"}, {"unit", "pages"}},
         "x",
         "The parameter \"unit\" must be one of: characters, words, lines"},
        {{{"operation", "uppercase"}}, "\xC3", "The text to transform is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextTransformPlugin::transform(c.params, c.previousResult),
                  PluginResult::failure(c.expected));
    }
    // What follows the prefix is the parser's description of the error, so it is left out of the
    // comparison.
    const PluginResult notJSON =
        TextTransformPlugin::transform({{"operation", "prettyJSON"}}, "{\"a\":");
    ASSERT_TRUE(notJSON.is<PluginResult::Failure>());
    EXPECT_THAT(notJSON.as<PluginResult::Failure>()->message, HasSubstr("The text is not JSON: "));
    // The expression compiles, but it has one group and the replacement asks for a seventh, so the
    // error belongs to the replacement and has a message of its own.
    const PluginResult badGroup = TextTransformPlugin::transform(
        {{"operation", "replace"}, {"find", "(a)"}, {"replaceWith", "$7"}, {"regex", true}}, "a");
    ASSERT_TRUE(badGroup.is<PluginResult::Failure>());
    EXPECT_THAT(badGroup.as<PluginResult::Failure>()->message,
                HasSubstr("The replacement cannot be made: "));
}

TEST(TextTransformPluginTest, AReplacementLongerThanTheTextStillFits) {
    // Each of the 1000 letters becomes four, giving 4000, so room measured by the input's length
    // would be too small.
    const std::string text(1000, 'a');
    const PluginResult result = TextTransformPlugin::transform(
        {{"operation", "replace"}, {"find", "a"}, {"replaceWith", "bbbb"}}, text);
    EXPECT_EQ(result, PluginResult::success(std::string(4000, 'b')));
}

}  // namespace
}  // namespace orvex
